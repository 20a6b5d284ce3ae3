#pragma once
// A text widget in a bitmap font (our JSON font files). Its size follows the text.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class TextBMFont : public Widget
{
public:
    static Ptr<TextBMFont> create();
    static Ptr<TextBMFont> create(const std::string& text, const std::string& fontFile);

    // False when the font cannot be loaded.
    bool setFntFile(const std::string& fontFile);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    std::string text_;
    std::string fontFile_;
    Ptr<Label> label_;
};

} // namespace engine::ui
