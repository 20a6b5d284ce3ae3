#pragma once
// Pages side by side, one shown at a time, turned by dragging. A drag that ends more than the scroll threshold away
// from the current page (half the view's width unless set), or a flick faster than kFlickSpeed, turns to the next or
// previous page; a shorter, slower one springs back. One notch of the mouse wheel (down or right) turns to the
// next page, up or left to the previous one. The turn is animated over 0.3 s; when it ends on another page the
// TURNING event is sent. setCurrentPageIndex() jumps without an event.
//
// Thread safety: UI thread only.

#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine::ui {

class PageView : public ScrollView
{
public:
    enum class EventType
    {
        TURNING,
    };
    using Callback = std::function<void(PageView* sender, EventType type)>;

    static constexpr float kTurnSeconds = 0.3f;
    // A release at least this fast (points per second) turns the page whatever the distance.
    static constexpr float kFlickSpeed = 600.0f;

    static Ptr<PageView> create();
    bool init() override;

    // A page takes the view's size.
    void addPage(const Ptr<Node>& page);
    void insertPage(const Ptr<Node>& page, std::size_t index);
    void removePage(Node* page);
    void removePageAtIndex(std::size_t index);
    void removeAllPages();
    const std::vector<Ptr<Node>>& getPages() const { return pages_; }
    Node* getPage(std::size_t index) const { return index < pages_.size() ? pages_[index].get() : nullptr; }

    long getCurrentPageIndex() const { return current_; }
    void setCurrentPageIndex(long index);
    void scrollToPage(long index);

    // Points of drag needed to turn a page; 0 = half the view's width.
    void setCustomScrollThreshold(float points) { threshold_ = points; }
    float getCustomScrollThreshold() const;

    void addEventListener(Callback callback) { callback_ = std::move(callback); }
    using Node::addEventListener;

    void addChild(const Ptr<Node>& child) override { addPage(child); }
    using Node::addChild;
    void doLayout() override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onSizeChanged() override;
    void onDragEnded() override;
    void onScrollEnded() override;
    bool onWheel(const Vec2& notches) override;

private:
    std::vector<Ptr<Node>> pages_;
    long current_ = 0;
    long target_ = -1;
    float threshold_ = 0;
    float wheel_ = 0; // notches turned towards the next page, not yet spent on a turn
    Callback callback_;
};

} // namespace engine::ui
