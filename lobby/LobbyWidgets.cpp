/*
 * Gives the lobby dialogs their shade, press feedback and closing animation by attaching listeners
 * and actions to nodes.
 */
#include "lobby/LobbyWidgets.h"

#include "common/ui/QMUiColors.h"
#include "engine/Actions.h"
#include "engine/EventListener.h"

namespace QM {

engine::Ptr<engine::LayerColor> makeShade(std::uint8_t opacity, bool swallow)
{
    auto shade = engine::LayerColor::create({0, 0, 0, opacity});
    if (swallow) {
        auto listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // Returning true claims the touch; swallowing applies only to touches a listener has
        // claimed.
        listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
        shade->addEventListener(listener);
    }
    return shade;
}

void addPressFeedback(engine::ui::Widget* widget, std::function<void(engine::ui::Widget*)> onRelease)
{
    if (widget == nullptr) {
        return;
    }
    using Type = engine::ui::Widget::TouchEventType;
    widget->addTouchEventListener([onRelease = std::move(onRelease)](engine::ui::Widget* sender, Type type) {
        switch (type) {
        case Type::BEGAN:
            sender->setColor(colorPressed);
            break;
        case Type::CANCELED:
            sender->setColor(colorReleased);
            break;
        case Type::ENDED:
            // The colour is restored before onRelease runs, because the callback may remove the
            // dialog that holds the widget.
            sender->setColor(colorReleased);
            if (onRelease) {
                onRelease(sender);
            }
            break;
        case Type::MOVED:
            break;
        }
    });
}

void scaleOutAndRemove(engine::Node* dialog, engine::Node* owner, float seconds, float scale)
{
    if (owner == nullptr) {
        return;
    }
    // The action holds only a weak reference, so it does not keep the owner alive; if the owner is
    // gone by then, nothing is removed.
    engine::WeakPtr<engine::Node> weak = owner->weak_from_this();
    auto remove = engine::CallFunc::create([weak] {
        if (auto self = weak.lock()) {
            self->removeFromParent();
        }
    });
    // With no dialog to animate, the owner is removed at once.
    if (dialog == nullptr) {
        owner->removeFromParent();
        return;
    }
    // A second call drops the earlier scaling together with its pending removal, so only the
    // newest sequence removes the owner.
    dialog->stopAllActions();
    dialog->runAction(engine::Sequence::create({engine::ScaleTo::create(seconds, scale), remove}));
}

} // namespace QM
