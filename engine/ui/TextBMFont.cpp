#include "engine/ui/TextBMFont.h"

namespace engine::ui {

Ptr<TextBMFont> TextBMFont::create()
{
    return makeInit<TextBMFont>();
}

Ptr<TextBMFont> TextBMFont::create(const std::string& text, const std::string& fontFile)
{
    auto widget = create();
    widget->setFntFile(fontFile);
    widget->setString(text);
    return widget;
}

bool TextBMFont::setFntFile(const std::string& fontFile)
{
    auto label = Label::createWithBMFont(fontFile, text_);
    if (!label) {
        return false;
    }
    fontFile_ = fontFile;
    label_ = std::move(label);
    label_->setAnchorPoint({0, 0});
    setContentSize(label_->getContentSize());
    markSceneChanged();
    return true;
}

void TextBMFont::setString(const std::string& text)
{
    text_ = text;
    if (label_) {
        label_->setString(text);
        setContentSize(label_->getContentSize());
    }
    markSceneChanged();
}

void TextBMFont::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (label_) {
        label_->draw(builder, dimmed(state));
    }
}

Ptr<Node> TextBMFont::createCloneInstance() const
{
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const TextBMFont&>(source);
    text_ = s.text_;
    if (!s.fontFile_.empty()) {
        setFntFile(s.fontFile_);
    }
}

} // namespace engine::ui
