#include "engine/ui/TextEntry.h"

#include "engine/Director.h"
#include "engine/Utf8.h"

namespace engine::ui {

TextEntry::~TextEntry()
{
    if (Director::getInstance()->getTextInput()->client() == this) {
        Director::getInstance()->getTextInput()->detach(this);
    }
}

bool TextEntry::init()
{
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    ignoreContentAdaptWithSize(false);
    label_ = Label::createWithSystemFont("", "", fontSize_);
    label_->setAnchorPoint({0, 0});
    refresh();
    return true;
}

void TextEntry::refresh()
{
    if (!label_) {
        return;
    }
    const bool empty = text_.empty();
    std::string shown = text_;
    if (!empty && password_) {
        shown.assign(utf8::count(text_), '*');
    }
    label_->setSystemFontName(fontName_);
    label_->setSystemFontSize(fontSize_);
    label_->setHorizontalAlignment(hAlign_);
    label_->setVerticalAlignment(TextVAlignment::Center);
    const Size& size = getContentSize();
    label_->setDimensions(size.width, size.height);
    label_->setString(empty ? placeholder_ : shown);
    label_->setTextColor(empty ? placeholderColor_ : textColor_);
    markSceneChanged();
}

void TextEntry::setString(const std::string& text)
{
    std::string clean;
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            clean.push_back(c);
        }
    }
    if (maxLength_ > 0 && utf8::count(clean) > static_cast<std::size_t>(maxLength_)) {
        clean = utf8::prefix(clean, static_cast<std::size_t>(maxLength_));
    }
    text_ = std::move(clean);
    refresh();
}

void TextEntry::setPlaceHolder(const std::string& text)
{
    placeholder_ = text;
    refresh();
}

void TextEntry::setPlaceHolderColor(const Color4B& color)
{
    placeholderColor_ = color;
    refresh();
}

void TextEntry::setTextColor(const Color4B& color)
{
    textColor_ = color;
    refresh();
}

void TextEntry::setFontSize(float size)
{
    if (size > 0) {
        fontSize_ = size;
        refresh();
    }
}

void TextEntry::setFontName(const std::string& name)
{
    fontName_ = name;
    refresh();
}

void TextEntry::setMaxLength(int characters)
{
    maxLength_ = characters;
    if (maxLength_ > 0 && utf8::count(text_) > static_cast<std::size_t>(maxLength_)) {
        setString(text_);
    }
}

void TextEntry::setPasswordEnabled(bool enabled)
{
    password_ = enabled;
    refresh();
}

void TextEntry::setTextHorizontalAlignment(TextHAlignment align)
{
    hAlign_ = align;
    refresh();
}

void TextEntry::attachWithIME()
{
    if (isAttached()) {
        return;
    }
    Director::getInstance()->getTextInput()->attach(this);
    onAttached();
}

void TextEntry::detachWithIME()
{
    Director::getInstance()->getTextInput()->detach(this);
}

bool TextEntry::isAttached() const
{
    return Director::getInstance()->getTextInput()->client() == this;
}

void TextEntry::insertText(const std::string& utf8)
{
    std::string add;
    for (char c : utf8) {
        if (c != '\n' && c != '\r') {
            add.push_back(c);
        }
    }
    if (add.empty()) {
        return;
    }
    if (maxLength_ > 0) {
        const std::size_t have = utf8::count(text_);
        if (have >= static_cast<std::size_t>(maxLength_)) {
            return;
        }
        add = utf8::prefix(add, static_cast<std::size_t>(maxLength_) - have);
    }
    text_ += add;
    refresh();
    onTextChanged(true);
}

void TextEntry::deleteBackward()
{
    if (text_.empty()) {
        return;
    }
    text_ = utf8::dropLast(text_);
    refresh();
    onTextChanged(false);
}

void TextEntry::returnPressed()
{
    Ptr<Node> keep = shared_from_this();
    onReturn();
    detachWithIME();
}

void TextEntry::didDetach()
{
    onDetached();
}

void TextEntry::onExit()
{
    if (isAttached()) {
        detachWithIME();
    }
    Widget::onExit();
}

void TextEntry::releaseUpEvent()
{
    Widget::releaseUpEvent();
    if (isEnabled() && isTouchEnabled()) {
        attachWithIME();
    }
}

void TextEntry::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (label_) {
        label_->draw(builder, dimmed(state));
    }
}

void TextEntry::copyEntryProperties(const TextEntry& s)
{
    placeholder_ = s.placeholder_;
    placeholderColor_ = s.placeholderColor_;
    textColor_ = s.textColor_;
    fontSize_ = s.fontSize_;
    fontName_ = s.fontName_;
    maxLength_ = s.maxLength_;
    password_ = s.password_;
    hAlign_ = s.hAlign_;
    text_ = s.text_;
    refresh();
}

} // namespace engine::ui
