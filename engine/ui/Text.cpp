/*
 * Wraps a system-font label in a widget and keeps the sizes of the two in step. Changes that can
 * alter the layout, such as a new string, font or area, end in fit(), which either gives the
 * widget the label's size or gives the label the widget's size as its area. The label is not a
 * child node: draw() paints it directly with the widget's state.
 */
#include "engine/ui/Text.h"

#include "engine/Utf8.h"

namespace engine::ui {

Ptr<Text> Text::create()
{
    return makeInit<Text>();
}

Ptr<Text> Text::create(const std::string& text, const std::string& fontName, float fontSize)
{
    auto widget = create();
    // The font goes straight to the label, so the layout is fitted once, by setString().
    widget->label_->setSystemFontName(fontName);
    widget->label_->setSystemFontSize(fontSize);
    widget->setString(text);
    return widget;
}

bool Text::init()
{
    if (!Widget::init()) {
        return false;
    }
    label_ = Label::createWithSystemFont("", "", 24);
    // With its anchor at the bottom-left corner, the label covers the widget's own rectangle.
    label_->setAnchorPoint({0, 0});
    fit();
    return true;
}

void Text::fit()
{
    // With an area the label fills it; otherwise the widget takes the text's size.
    fitting_ = true;
    // Setting the size below can come back through onSizeChanged(); fitting_ stops that from
    // starting another fit.
    if (isIgnoreContentAdaptWithSize()) {
        // Zero dimensions lift any earlier area, so the size read next is that of the unwrapped
        // text.
        label_->setDimensions(0, 0);
        setContentSize(label_->getContentSize());
    } else {
        const Size& size = getContentSize();
        label_->setDimensions(size.width, size.height);
    }
    fitting_ = false;
    markSceneChanged();
}

void Text::onSizeChanged()
{
    // The size may change before init() has made the label.
    if (!fitting_ && label_ && !isIgnoreContentAdaptWithSize()) {
        fit();
    }
}

void Text::setString(const std::string& text)
{
    label_->setString(text);
    fit();
}

std::size_t Text::getStringLength() const
{
    return utf8::count(label_->getString());
}

void Text::setFontSize(float size)
{
    label_->setSystemFontSize(size);
    fit();
}

void Text::setFontName(const std::string& name)
{
    label_->setSystemFontName(name);
    fit();
}

void Text::setTextColor(const Color4B& color)
{
    // Colour does not affect the layout, so no fit is needed.
    label_->setTextColor(color);
}

void Text::enableOutline(const Color4B& color, float width)
{
    label_->enableOutline(color, width);
}

void Text::enableShadow(const Color4B& color, const Size& offset, float blur)
{
    label_->enableShadow(color, offset, blur);
}

void Text::enableBold(bool bold)
{
    label_->enableBold(bold);
    fit(); // bold text is wider
}

void Text::disableEffect()
{
    label_->disableEffects();
    fit();
}

void Text::setTextAreaSize(const Size& size)
{
    // The base version is called on purpose: the override would first lay the text out in the old
    // size.
    Widget::ignoreContentAdaptWithSize(false);
    setContentSize(size);
    fit();
}

void Text::setTextHorizontalAlignment(TextHAlignment align)
{
    label_->setHorizontalAlignment(align);
}

void Text::setTextVerticalAlignment(TextVAlignment align)
{
    label_->setVerticalAlignment(align);
}

// Measures on a temporary label, so the area of the shown one is left as it is. Each call builds
// and lays out a new label, which is worth remembering in code that runs every frame.
Size Text::getAutoRenderSize() const
{
    // The same text laid out without an area.
    auto probe =
        Label::createWithSystemFont(label_->getString(), label_->getSystemFontName(), label_->getSystemFontSize());
    return probe->getContentSize();
}

void Text::ignoreContentAdaptWithSize(bool ignore)
{
    Widget::ignoreContentAdaptWithSize(ignore);
    if (label_) {
        fit();
    }
}

void Text::draw(DrawListBuilder& builder, const VisitState& state)
{
    label_->draw(builder, dimmed(state));
}

Ptr<Node> Text::createCloneInstance() const
{
    return Text::create();
}

void Text::copySpecialProperties(const Node& source)
{
    // Taken before the base copy, which may change whether the size follows the text and so refit
    // the widget; it is put back below only when the widget has an area.
    const Size size = getContentSize();
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const Text&>(source);
    // The values go to the label directly rather than through this class's setters, which would
    // refit after each one; the single fit() at the end covers them all.
    label_->setSystemFontName(s.label_->getSystemFontName());
    label_->setSystemFontSize(s.label_->getSystemFontSize());
    label_->setTextColor(s.label_->getTextColor());
    label_->setHorizontalAlignment(s.label_->getHorizontalAlignment());
    label_->setVerticalAlignment(s.label_->getVerticalAlignment());
    label_->enableBold(s.label_->isBold());
    // A width of 0 means the source has no outline, so none is switched on here.
    if (s.label_->getOutlineWidth() > 0) {
        label_->enableOutline(s.label_->getOutlineColor(), s.label_->getOutlineWidth());
    }
    if (s.label_->isShadowEnabled()) {
        label_->enableShadow(s.label_->getShadowColor(), s.label_->getShadowOffset(), s.label_->getShadowBlur());
    }
    label_->setString(s.label_->getString());
    if (!isIgnoreContentAdaptWithSize()) {
        setContentSize(size);
    }
    fit();
}

} // namespace engine::ui
