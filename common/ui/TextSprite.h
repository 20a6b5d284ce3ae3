#pragma once
// TextSprite: a picture with a text label on it. The text can be changed, laid out at the picture's left centre, its
// centre or its centre bottom, indented from there, and pulsed (the sprite scales to 1.2 over 0.5 s and back).
//
// Thread safety: UI thread only.

#include <string>

#include "common/ui/QMSprite.h"
#include "engine/Label.h"

namespace QM {

class TextSprite : public QMSprite
{
public:
    enum class TextLayout
    {
        LeftCenter,
        Center,
        CenterBottom,
    };

    static constexpr float kPulseScale = 1.2f;
    static constexpr float kPulseSeconds = 0.5f;

    // None when the picture file does not exist.
    static engine::Ptr<TextSprite> create(const std::string& fileName, const std::string& text, float fontSize,
                                          TextLayout layout = TextLayout::Center);

    void setText(const std::string& text);
    const std::string& getText() const { return label_->getString(); }
    void setTextLayout(TextLayout layout);
    TextLayout getTextLayout() const { return layout_; }
    // Points from the layout's edge (left or bottom) or, centred, to the right of the centre.
    void setIndent(float indent);
    void setTextColor(const engine::Color3B& color);
    void pulse();
    engine::Label* getLabel() const { return label_.get(); }

private:
    void place();

    engine::Ptr<engine::Label> label_;
    TextLayout layout_ = TextLayout::Center;
    float indent_ = 0;
};

} // namespace QM
