/*
 * Shows text through a bitmap-font label that is rebuilt on each font load and gives the widget
 * its content size.
 */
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
    // The label comes first: when the font fails to load, the old label, path and size stay.
    auto label = Label::createWithBMFont(fontFile, text_);
    if (!label) {
        return false;
    }
    fontFile_ = fontFile;
    setLabel(std::move(label));
    setContentSize(label_->getContentSize());
    markSceneChanged();
    return true;
}

Ptr<Node> TextBMFont::createCloneInstance() const
{
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const TextBMFont&>(source);
    // Set before setFntFile, which builds the label from text_.
    text_ = s.text_;
    if (!s.fontFile_.empty()) {
        setFntFile(s.fontFile_);
    }
}

} // namespace engine::ui
