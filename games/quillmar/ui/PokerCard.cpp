/*
 * Builds a card sprite from a byte and a size, and turns raw touches on it into drag calls on the
 * hand panel. The listener calls the four touch handlers; a claimed began sets touchTarget_, which
 * moved reads and ended or cancelled clears. The panel is looked up from the parent at each event,
 * so a card under another kind of parent forwards nothing.
 */
#include "games/quillmar/ui/PokerCard.h"

#include "engine/Touch.h"
#include "games/quillmar/CardDefine.h"
#include "games/quillmar/ui/HandCardPanel.h"

#include <cstdio>

namespace Quillmar {

engine::Ptr<PokerCard> PokerCard::create(std::uint8_t value, int size)
{
    auto card = std::make_shared<PokerCard>();
    if (!card->initWithParam(value, size)) {
        return nullptr;
    }
    return card;
}

std::string PokerCard::getTextureFileName(std::uint8_t value, int size)
{
    const char* prefix = nullptr;
    switch (size) {
    case CARD_IMG_SMALL:
        prefix = "min";
        break;
    case CARD_IMG_MEDIUM:
        prefix = "mid";
        break;
    case CARD_IMG_LARGE:
        prefix = "max";
        break;
    default:
        return {};
    }
    char name[32];
    // A byte that is no real card at medium size gives "mid0x00.png".
    std::snprintf(name, sizeof name, "%s0x%02X.png", prefix, IsRealCard(value) ? value : 0);
    return name;
}

bool PokerCard::initWithParam(std::uint8_t value, int size)
{
    const std::string frame = getTextureFileName(value, size);
    // The name is tested first, so a bad size fails before the sprite is initialised.
    if (frame.empty() || !engine::Sprite::init() || !setSpriteFrame(frame)) {
        return false;
    }
    initPokerData();
    // Keeps the byte as given, even when the picture shown is the back.
    value_ = value;
    size_ = size;
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The listener belongs to the card and goes with it, so the raw pointer is safe.
    listener_->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    listener_->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
    addEventListener(listener_);
    return true;
}

void PokerCard::initPokerData()
{
    row_ = 0;
    column_ = 0;
    moved_ = 0;
    touchable_ = 0;
}

bool PokerCard::onTouchBegan(engine::Touch* touch, engine::Event* event)
{
    if (!isTouchable() || touch == nullptr || !isVisibleInTree()) {
        // Returning false leaves the touch to other listeners.
        return false;
    }
    const engine::Vec2 local = convertToNodeSpace(touch->getLocation());
    const engine::Size size = getContentSize();
    // The point is in the card's own space, so it is compared with the unscaled content size; the
    // edges count as inside.
    if (local.x < 0 || local.y < 0 || local.x > size.width || local.y > size.height) {
        return false;
    }
    touchTarget_ = this;
    if (auto* panel = dynamic_cast<HandCardPanel*>(getParent())) {
        panel->onTouchBegin(touchTarget_, touch, event);
    }
    // Claimed even when the parent is no hand panel.
    return true;
}

void PokerCard::onTouchMoved(engine::Touch* touch, engine::Event* event)
{
    if (auto* panel = dynamic_cast<HandCardPanel*>(getParent()); panel != nullptr && touchTarget_ != nullptr) {
        panel->onTouchMoved(touchTarget_, touch, event);
    }
}

void PokerCard::onTouchEnded(engine::Touch* touch, engine::Event* event)
{
    PokerCard* target = touchTarget_;
    // Cleared before the panel is called, so no member is used after the call returns, and a
    // second end without a new began does nothing.
    touchTarget_ = nullptr;
    if (auto* panel = dynamic_cast<HandCardPanel*>(getParent()); panel != nullptr && target != nullptr) {
        panel->onTouchEnded(target, touch, event);
    }
}

void PokerCard::onTouchCancelled(engine::Touch* touch, engine::Event* event)
{
    PokerCard* target = touchTarget_;
    touchTarget_ = nullptr;
    if (auto* panel = dynamic_cast<HandCardPanel*>(getParent()); panel != nullptr && target != nullptr) {
        panel->onTouchCancelled(target, touch, event);
    }
}

} // namespace Quillmar
