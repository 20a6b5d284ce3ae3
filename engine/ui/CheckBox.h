#pragma once
// A check box: a background picture with a mark picture over it while selected. A touch that ends on it flips the
// selection and reports SELECTED or UNSELECTED; setSelected() changes it without a report. Touch-enabled from the
// start.
//
// Thread safety: UI thread only.

#include <functional>
#include <string>

#include "engine/SpriteFrame.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class CheckBox : public Widget
{
public:
    enum class EventType
    {
        SELECTED,
        UNSELECTED,
    };
    using Callback = std::function<void(CheckBox* sender, EventType type)>;

    static Ptr<CheckBox> create();
    static Ptr<CheckBox> create(const std::string& background, const std::string& cross);

    bool init() override;
    bool loadTextureBackGround(const std::string& name);
    bool loadTextureFrontCross(const std::string& name);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void addEventListener(Callback callback) { callback_ = std::move(callback); }
    using Node::addEventListener;

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void releaseUpEvent() override;

private:
    Ptr<SpriteFrame> background_, cross_;
    bool selected_ = false;
    Callback callback_;
};

} // namespace engine::ui
