/*
 * Keeps a selected flag and draws the background, then the mark over the same rectangle while the
 * flag is set. A finished touch arrives in releaseUpEvent(), which flips the flag through
 * setSelected() and then reports it to the listener.
 */
#include "engine/ui/CheckBox.h"

#include "engine/Animation.h"
#include "engine/DrawList.h"

namespace engine::ui {

Ptr<CheckBox> CheckBox::create()
{
    return makeInit<CheckBox>();
}

Ptr<CheckBox> CheckBox::create(const std::string& background, const std::string& cross)
{
    auto box = create();
    box->loadTextureBackGround(background);
    box->loadTextureFrontCross(cross);
    return box;
}

bool CheckBox::init()
{
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

bool CheckBox::loadTextureBackGround(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    background_ = frame;
    // Only the background sizes the box; the mark is stretched to whatever size the box has.
    if (isIgnoreContentAdaptWithSize()) {
        setContentSize(frame->getOriginalSize());
    }
    markSceneChanged();
    return true;
}

bool CheckBox::loadTextureFrontCross(const std::string& name)
{
    Ptr<SpriteFrame> frame = resolvePicture(name);
    if (!frame) {
        return false;
    }
    cross_ = frame;
    markSceneChanged();
    return true;
}

void CheckBox::setSelected(bool selected)
{
    if (selected_ != selected) {
        selected_ = selected;
        markSceneChanged();
    }
}

void CheckBox::releaseUpEvent()
{
    // The state changes first, so a callback sees the new state.
    setSelected(!selected_);
    Widget::releaseUpEvent();
    if (callback_) {
        // Called through a copy, so a listener that replaces itself with addEventListener() does
        // not destroy the function that is still running.
        auto callback = callback_;
        // The flag is read after Widget::releaseUpEvent(), so a setSelected() made during that
        // call is what gets reported.
        callback(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
    }
}

void CheckBox::draw(DrawListBuilder& builder, const VisitState& state)
{
    const VisitState s = dimmed(state);
    const Size& size = getContentSize();
    if (background_) {
        builder.addTexturedQuad(background_->getTexture(), background_->getRect(), Rect(0, 0, size.width, size.height),
                                s);
    }
    if (selected_ && cross_) {
        builder.addTexturedQuad(cross_->getTexture(), cross_->getRect(), Rect(0, 0, size.width, size.height), s);
    }
}

Ptr<Node> CheckBox::createCloneInstance() const
{
    return CheckBox::create();
}

// The source must be a CheckBox. Its listener is not copied, so a clone reports to nobody until it
// gets its own.
void CheckBox::copySpecialProperties(const Node& source)
{
    // Restored at the end, so the base copy cannot change the target's size.
    const Size size = getContentSize();
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const CheckBox&>(source);
    background_ = s.background_;
    cross_ = s.cross_;
    selected_ = s.selected_;
    setContentSize(size);
}

} // namespace engine::ui
