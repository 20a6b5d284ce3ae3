#pragma once
// One finger (or the mouse) on the screen, in design coordinates (origin bottom left, y up).
//
// Lifetime: a Touch lives from the press to the release; listeners get a pointer valid during the call.
// Thread safety: UI thread only.

#include "engine/Geometry.h"

namespace engine {

class Touch
{
public:
    Touch(int id, const Vec2& location) : id_(id), start_(location), previous_(location), location_(location) {}

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    void moveTo(const Vec2& location)
    {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_;
    Vec2 start_;
    Vec2 previous_;
    Vec2 location_;
};

} // namespace engine
