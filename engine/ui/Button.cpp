/*
 * Picks one of three pictures at draw time from the enabled and highlighted state, stretches it as
 * a nine-slice over the content size and draws a title label on top. The load methods store a
 * picture with its name and mark the scene changed. Since the title is no child, the button
 * centres it and applies its transform itself. The title methods and draw() use the label
 * unchecked, so init() must have succeeded first.
 */
#include "engine/ui/Button.h"

#include "engine/Animation.h"
#include "engine/DrawList.h"

namespace engine::ui {

Ptr<Button> Button::create()
{
    return makeInit<Button>();
}

Ptr<Button> Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled)
{
    // The load results are dropped, so a name that resolves to no picture still gives a button,
    // just without that picture.
    auto button = create();
    button->loadTextures(normal, pressed, disabled);
    return button;
}

Button::Button() = default;

bool Button::init()
{
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    // The title is drawn as part of the button, not as a child: clearing a button's children keeps it.
    title_ = Label::createWithSystemFont("", "", 24);
    title_->setHorizontalAlignment(TextHAlignment::Center);
    return true;
}

bool Button::loadTextureNormal(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    normal_ = frame;
    normalName_ = name;
    // Only the normal picture sizes the button: a 120 × 40 picture makes it 120 × 40, and the
    // other two are stretched to that size when drawn.
    if (isIgnoreContentAdaptWithSize()) {
        setContentSize(frame->getOriginalSize());
    }
    markSceneChanged();
    return true;
}

bool Button::loadTexturePressed(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    pressed_ = frame;
    pressedName_ = name;
    markSceneChanged();
    return true;
}

bool Button::loadTextureDisabled(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    disabled_ = frame;
    disabledName_ = name;
    markSceneChanged();
    return true;
}

// An empty pressed or disabled name leaves the picture loaded earlier in place; it does not clear
// it.
void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled)
{
    loadTextureNormal(normal);
    if (!pressed.empty()) {
        loadTexturePressed(pressed);
    }
    if (!disabled.empty()) {
        loadTextureDisabled(disabled);
    }
}

void Button::setTitleText(const std::string& text)
{
    title_->setString(text);
    // Puts the title back at the centre, even if it was moved through getTitleRenderer().
    onSizeChanged();
}

std::string Button::getTitleText() const
{
    return title_->getString();
}

void Button::setTitleColor(const Color3B& color)
{
    title_->setTextColor(Color4B(color, 255));
}

Color3B Button::getTitleColor() const
{
    return title_->getTextColor().rgb();
}

void Button::setTitleFontSize(float size)
{
    title_->setSystemFontSize(size);
    onSizeChanged();
}

float Button::getTitleFontSize() const
{
    return title_->getSystemFontSize();
}

void Button::setTitleFontName(const std::string& name)
{
    title_->setSystemFontName(name);
    onSizeChanged();
}

void Button::onSizeChanged()
{
    // The title is null until init() has made it, so an earlier size change is ignored. At 200 ×
    // 60 the title sits at (100, 30).
    if (title_) {
        const Size& size = getContentSize();
        title_->setPosition(size.width / 2, size.height / 2);
    }
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    Widget::ignoreContentAdaptWithSize(ignore);
    // loadTextureNormal() adapts the size only while loading, so a picture that is already there
    // has to be applied here.
    if (ignore && normal_) {
        setContentSize(normal_->getOriginalSize());
    }
}

// The disabled picture is tested before the pressed one and so wins when both apply. The result is
// null when no normal picture is loaded and neither other case matches; draw() then shows the
// title alone.
const Ptr<SpriteFrame>& Button::currentFrame() const
{
    if (!isEnabled() && disabled_) {
        return disabled_;
    }
    if (isHighlighted() && pressed_) {
        return pressed_;
    }
    return normal_;
}

void Button::setCapInsets(const CapInsets& insets)
{
    if (!(insets == capInsets_)) {
        capInsets_ = insets;
        markSceneChanged();
    }
}

void Button::draw(DrawListBuilder& builder, const VisitState& state)
{
    const VisitState s = dimmed(state);
    const Size& size = getContentSize();
    if (const auto& frame = currentFrame()) {
        builder.addNineSlice(frame->getTexture(), frame->getRect(), capInsets_, Rect(0, 0, size.width, size.height), s);
    }
    if (!title_->getString().empty()) {
        // The title's own transform inside the button.
        VisitState titleState = s;
        titleState.world = s.world * title_->getNodeToParentTransform();
        title_->draw(builder, titleState);
    }
}

Ptr<Node> Button::createCloneInstance() const
{
    // Going through create() gives the clone its own title label, which copySpecialProperties()
    // fills in without a null check.
    return Button::create();
}

void Button::copySpecialProperties(const Node& source)
{
    // Taken before the base copy and restored at the end, so nothing done in between can change
    // the target's size.
    const Size size = getContentSize();
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const Button&>(source);
    // The clone shares the picture frames with the source, while the title is copied property by
    // property into its own label.
    normal_ = s.normal_;
    pressed_ = s.pressed_;
    disabled_ = s.disabled_;
    normalName_ = s.normalName_;
    pressedName_ = s.pressedName_;
    disabledName_ = s.disabledName_;
    capInsets_ = s.capInsets_;
    title_->setSystemFontName(s.title_->getSystemFontName());
    title_->setSystemFontSize(s.title_->getSystemFontSize());
    title_->setTextColor(s.title_->getTextColor());
    title_->enableBold(s.title_->isBold());
    if (s.title_->getOutlineWidth() > 0) {
        title_->enableOutline(s.title_->getOutlineColor(), s.title_->getOutlineWidth());
    }
    if (s.title_->isShadowEnabled()) {
        title_->enableShadow(s.title_->getShadowColor(), s.title_->getShadowOffset(), s.title_->getShadowBlur());
    }
    title_->setString(s.title_->getString());
    setContentSize(size);
    onSizeChanged();
}

} // namespace engine::ui
