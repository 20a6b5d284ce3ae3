#pragma once
// A text widget on a system-font label. Its size follows the text, unless it is given an area
// (ignoreContentAdaptWithSize(false) with a content size, or setTextAreaSize), inside which the text wraps and is
// aligned.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text : public Widget
{
public:
    static Ptr<Text> create();
    static Ptr<Text> create(const std::string& text, const std::string& fontName, float fontSize);

    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return label_->getString(); }
    // Characters (not bytes).
    std::size_t getStringLength() const;
    void setFontSize(float size);
    float getFontSize() const { return label_->getSystemFontSize(); }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return label_->getSystemFontName(); }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return label_->getTextColor(); }
    // Label effects (engine/Label.h): an outline, a drop shadow, synthetic bold.
    void enableOutline(const Color4B& color, float width = 2.0f);
    void enableShadow(const Color4B& color = Color4B(0, 0, 0, 160), const Size& offset = Size(2, -2),
                      float blur = 2.0f);
    void enableBold(bool bold = true);
    void disableEffect();
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment align);
    void setTextVerticalAlignment(TextVAlignment align);
    TextHAlignment getTextHorizontalAlignment() const { return label_->getHorizontalAlignment(); }
    // The size of the text itself (without the area).
    Size getAutoRenderSize() const;
    Label* getVirtualRenderer() const { return label_.get(); }

    void ignoreContentAdaptWithSize(bool ignore) override;
    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onSizeChanged() override;

private:
    void fit();

    Ptr<Label> label_;
    bool fitting_ = false;
};

} // namespace engine::ui
