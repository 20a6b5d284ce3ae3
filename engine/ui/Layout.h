#pragma once
// A panel: a widget that holds others, with an optional solid background colour or background picture (stretched
// over the panel) and optional clipping to its rectangle. doLayout() places its children by their layout
// parameters (the relative layout of scene files), then lets child panels lay out theirs.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/DrawList.h"
#include "engine/Texture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Layout : public Widget
{
public:
    enum class BackGroundColorType
    {
        NONE,
        SOLID,
    };

    static Ptr<Layout> create();
    Layout();

    void setBackGroundColorType(BackGroundColorType type);
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColorOpacity(std::uint8_t opacity);
    const Color3B& getBackGroundColor() const { return bgColor_; }
    std::uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }
    // A picture stretched over the panel; false when there is no such picture.
    bool setBackGroundImage(const std::string& name);
    // 9-slice for the background picture: stretched by these insets (corners unscaled).
    void setBackGroundImageCapInsets(const CapInsets& insets);
    const CapInsets& getBackGroundImageCapInsets() const { return bgInsets_; }
    void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const { return clipping_; }

    // Places every child widget by its layout parameter relative to this panel's size; then child panels do the
    // same for theirs.
    virtual void doLayout();
    // The same for any node: the widgets below `node` are placed by their parameters, parents first.
    static void layoutTree(Node* node);

    void visit(DrawListBuilder& builder, const VisitState& parent) override;
    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    BackGroundColorType bgType_ = BackGroundColorType::NONE;
    Color3B bgColor_ = Color3B::white();
    std::uint8_t bgOpacity_ = 255;
    Ptr<Texture> bgTexture_;
    Rect bgRect_;
    std::string bgName_;
    CapInsets bgInsets_;
    bool clipping_ = false;
};

} // namespace engine::ui
