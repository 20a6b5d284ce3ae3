#pragma once
// A progress bar: the left (or right) part of its picture, `percent` of it (0 to 100), over the bar's rectangle.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/SpriteFrame.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class LoadingBar : public Widget
{
public:
    enum class Direction
    {
        LEFT,  // fills from the left
        RIGHT, // fills from the right
    };

    static Ptr<LoadingBar> create();
    static Ptr<LoadingBar> create(const std::string& image, float percent = 0);

    bool loadTexture(const std::string& name);
    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    Ptr<SpriteFrame> frame_;
    float percent_ = 0;
    Direction direction_ = Direction::LEFT;
};

} // namespace engine::ui
