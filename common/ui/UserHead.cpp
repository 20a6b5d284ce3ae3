/*
 * Shows a picture cut to a circle behind a frame and reports clicks on it. create attaches one
 * touch listener, whose handlers test the touch against the frame's whole rectangle, not the
 * circle. Both setUserHead forms end in show, which swaps the clipped picture.
 */
#include "common/ui/UserHead.h"

#include <algorithm>

#include "common/ui/CirCularNode.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"

namespace QM {

engine::Ptr<UserHead> UserHead::create(const std::string& frameFile)
{
    auto head = engine::makeInit<UserHead>(frameFile);
    if (!head) {
        return nullptr;
    }
    head->listener_ = engine::EventListenerTouchOneByOne::create();
    head->listener_->setSwallowTouches(true);
    // A shared pointer in the handlers would close a cycle, head to listener to head, and neither
    // would be freed.
    UserHead* raw = head.get(); // the listener goes with the head
    head->listener_->onTouchBegan = [raw](engine::Touch* touch, engine::Event*) {
        return raw->isVisibleInTree() && raw->contains(touch->getLocation());
    };
    head->listener_->onTouchEnded = [raw](engine::Touch* touch, engine::Event*) {
        if (raw->click_ && raw->contains(touch->getLocation())) {
            // The callback may remove the head or replace click_, so both are held by copies until
            // it returns.
            engine::Ptr<engine::Node> keep = raw->shared_from_this();
            auto click = raw->click_;
            click(raw, touch->getLocation());
        }
    };
    head->addEventListener(head->listener_);
    return head;
}

bool UserHead::contains(const engine::Vec2& world) const
{
    const engine::Vec2 local = convertToNodeSpace(world);
    const engine::Size& size = getContentSize();
    return engine::Rect(0, 0, size.width, size.height).containsPoint(local);
}

void UserHead::show(const engine::Ptr<engine::Node>& picture)
{
    // Drops every child of the head, including those added by other code.
    removeAllChildren();
    const engine::Size pictureSize = picture->getContentSize();
    // The shorter side fills the diameter: 200 by 100 scales by 93 / 100 to 186 by 93. A zero side
    // skips the division.
    const float side = std::min(pictureSize.width, pictureSize.height);
    if (side > 0) {
        picture->setScale(2 * kRadius / side);
    }
    picture->setPosition(0, 0);
    auto clip = CirCularNode::create(kRadius, picture);
    const engine::Size& frame = getContentSize();
    clip->setPosition(frame.width / 2, frame.height / 2);
    addChild(clip, -1);
}

void UserHead::setUserHead(const std::string& fileName)
{
    if (auto picture = engine::Sprite::create(fileName)) {
        show(picture);
    }
}

void UserHead::setUserHead(const engine::Ptr<engine::Texture>& texture)
{
    if (texture) {
        show(engine::Sprite::createWithTexture(texture));
    }
}

} // namespace QM
