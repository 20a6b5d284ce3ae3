#pragma once
// UserHead: a round head picture under a frame picture.
//
// setUserHead(picture) removes the head's previous picture, makes a sprite of the new one (scaled so that it covers
// the circle), clips it to a circle of radius kRadius (46.5) at the frame's centre and puts it below the frame. A
// picture that cannot be shown (a missing file, a null texture) changes nothing.
//
// Touches: the head claims (and swallows) a touch only while it is visible and the touch lies inside it; when the
// touch ends inside, the click callback gets the head and the touch location.
//
// Lifetime: what the click callback captures must stay valid while it is set.
// Thread safety: UI thread only.

#include <functional>
#include <string>

#include "common/ui/QMSprite.h"
#include "engine/EventListener.h"
#include "engine/Texture.h"

namespace QM {

class UserHead : public QMSprite
{
public:
    static constexpr float kRadius = 46.5f;
    using ClickCallback = std::function<void(engine::Node* head, const engine::Vec2& location)>;

    // None when the frame picture does not exist.
    static engine::Ptr<UserHead> create(const std::string& frameFile);

    void setUserHead(const std::string& fileName);
    void setUserHead(const engine::Ptr<engine::Texture>& texture);
    void setClickCallback(ClickCallback callback) { click_ = std::move(callback); }

private:
    bool contains(const engine::Vec2& world) const;
    void show(const engine::Ptr<engine::Node>& picture);

    engine::Ptr<engine::EventListenerTouchOneByOne> listener_;
    ClickCallback click_;
};

} // namespace QM
