/*
 * Keeps a text label as a child of a picture sprite. create builds the sprite, attaches the label
 * and places it; later changes of text, layout or indent run place again. The label exists only
 * after create, so the setters depend on it.
 */
#include "common/ui/TextSprite.h"

#include "engine/Actions.h"

namespace QM {

engine::Ptr<TextSprite> TextSprite::create(const std::string& fileName, const std::string& text, float fontSize,
                                           TextLayout layout)
{
    auto sprite = engine::makeInit<TextSprite>(fileName);
    if (!sprite) {
        return nullptr;
    }
    sprite->label_ = engine::Label::createWithSystemFont(text, "", fontSize);
    sprite->layout_ = layout;
    sprite->addChild(sprite->label_);
    sprite->place();
    return sprite;
}

void TextSprite::place()
{
    // For a 200 by 60 picture and indent 10, LeftCenter gives (10, 30), Center (110, 30) and
    // CenterBottom (100, 10).
    const engine::Size size = getContentSize();
    switch (layout_) {
    case TextLayout::LeftCenter:
        label_->setAnchorPoint({0.0f, 0.5f});
        label_->setPosition(indent_, size.height / 2);
        break;
    case TextLayout::Center:
        label_->setAnchorPoint({0.5f, 0.5f});
        label_->setPosition(size.width / 2 + indent_, size.height / 2);
        break;
    case TextLayout::CenterBottom:
        label_->setAnchorPoint({0.5f, 0.0f});
        label_->setPosition(size.width / 2, indent_);
        break;
    }
}

void TextSprite::setText(const std::string& text)
{
    label_->setString(text);
    place();
}

void TextSprite::setTextLayout(TextLayout layout)
{
    layout_ = layout;
    place();
}

void TextSprite::setIndent(float indent)
{
    indent_ = indent;
    place();
}

void TextSprite::setTextColor(const engine::Color3B& color)
{
    label_->setTextColor(engine::Color4B(color, 255));
}

void TextSprite::pulse()
{
    // The second step ends at scale 1, not at the scale the sprite had before the pulse.
    runAction(engine::Sequence::create(
        {engine::ScaleTo::create(kPulseSeconds, kPulseScale), engine::ScaleTo::create(kPulseSeconds, 1.0f)}));
}

} // namespace QM
