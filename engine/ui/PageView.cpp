/*
 * Lays pages out in a row, each one view width from the last, and moves the scroll container so
 * that one of them fills the view. current_ is the page the view rests on; target_ is the page a
 * turn is heading for, or -1 when there is none. Drags and the wheel both end in scrollToPage(),
 * which sets target_ and starts the timed scroll. When that scroll ends, onScrollEnded() makes the
 * target current and reports the change.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Ptr<PageView> PageView::create()
{
    return makeInit<PageView>();
}

bool PageView::init()
{
    if (!ScrollView::init()) {
        return false;
    }
    setDirection(Direction::HORIZONTAL);
    return true;
}

void PageView::addPage(const Ptr<Node>& page)
{
    insertPage(page, pages_.size());
}

void PageView::insertPage(const Ptr<Node>& page, std::size_t index)
{
    if (!page || page->getParent() != nullptr) {
        return;
    }
    index = std::min(index, pages_.size());
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), page);
    inner_->addChild(page);
    doLayout();
}

void PageView::removePage(Node* page)
{
    auto it = std::find_if(pages_.begin(), pages_.end(), [page](const Ptr<Node>& p) { return p.get() == page; });
    if (it != pages_.end()) {
        removePageAtIndex(static_cast<std::size_t>(it - pages_.begin()));
    }
}

void PageView::removePageAtIndex(std::size_t index)
{
    if (index >= pages_.size()) {
        return;
    }
    Ptr<Node> page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    inner_->removeChild(page.get());
    doLayout();
}

void PageView::removeAllPages()
{
    for (auto& page : pages_) {
        inner_->removeChild(page.get());
    }
    pages_.clear();
    current_ = 0;
    doLayout();
}

void PageView::doLayout()
{
    if (!inner_) {
        return;
    }
    const Size view = getContentSize();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        auto& page = pages_[i];
        // Panels are resized to the view; other nodes keep their size and are placed at the lower
        // left of their slot.
        if (auto* layout = dynamic_cast<Layout*>(page.get())) {
            layout->setContentSize(view);
        }
        const Vec2 a = page->isIgnoreAnchorPointForPosition() ? Vec2(0, 0) : page->getAnchorPoint();
        const Size s = page->getContentSize();
        page->setPosition(view.width * static_cast<float>(i) + a.x * s.width, a.y * s.height);
    }
    // The size has to be set before the position, which is clamped against it. Three pages in a
    // view 320 wide make a container of 960, and page 2 rests at x = -640. Without pages the
    // container is still one view wide.
    setInnerContainerSize(Size(view.width * static_cast<float>(std::max<std::size_t>(1, pages_.size())), view.height));
    // Removing pages can leave the index past the end: with page 2 of three current, removing one
    // makes it 1. An empty view has index 0.
    current_ = std::clamp<long>(current_, 0, std::max<long>(0, static_cast<long>(pages_.size()) - 1));
    setInnerContainerPosition({-view.width * static_cast<float>(current_), 0});
}

void PageView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    doLayout();
}

float PageView::getCustomScrollThreshold() const
{
    return threshold_ > 0 ? threshold_ : getContentSize().width / 2;
}

void PageView::setCurrentPageIndex(long index)
{
    if (pages_.empty()) {
        return;
    }
    current_ = std::clamp<long>(index, 0, static_cast<long>(pages_.size()) - 1);
    target_ = -1;
    setInnerContainerPosition({-getContentSize().width * static_cast<float>(current_), 0});
}

void PageView::scrollToPage(long index)
{
    if (pages_.empty()) {
        return;
    }
    target_ = std::clamp<long>(index, 0, static_cast<long>(pages_.size()) - 1);
    scrollTo({-getContentSize().width * static_cast<float>(target_), 0}, kTurnSeconds);
}

void PageView::onDragEnded()
{
    // How far the drag took the pages from where the current one rests.
    const float moved = getInnerContainerPosition().x + getContentSize().width * static_cast<float>(current_);
    // A turn still under way has not changed current_, so a finger that catches it midway is
    // judged from the page being left.
    const float speed = releaseVelocity().x;
    long next = current_;
    // Negative x leads to the next page. In a view 320 wide with no threshold set, a drag to -170
    // turns, since half the width is 160; a shorter one turns if it passes kDragThreshold and is
    // released fast enough in the same direction.
    if (moved < -getCustomScrollThreshold() || (moved < -kDragThreshold && speed <= -kFlickSpeed)) {
        next = current_ + 1;
    } else if (moved > getCustomScrollThreshold() || (moved > kDragThreshold && speed >= kFlickSpeed)) {
        next = current_ - 1;
    }
    // Going past either end is clamped there, and a target equal to the current page is the spring
    // back, which sends no event.
    scrollToPage(next);
}

bool PageView::onWheel(const Vec2& notches)
{
    if (pages_.size() < 2) {
        return false;
    }
    const float towardsNext = notches.x != 0 ? notches.x : -notches.y;
    const long next = current_ + (towardsNext > 0 ? 1 : -1);
    if (towardsNext == 0 || next < 0 || next >= static_cast<long>(pages_.size())) {
        wheel_ = 0;
        return false; // no page that way: a view below may take the wheel
    }
    if (target_ >= 0) {
        return true; // a turn is under way; the notch goes with it
    }
    // A touchpad scrolls in fractions of a notch: a page turns once a whole notch has gathered.
    wheel_ = (wheel_ > 0) == (towardsNext > 0) ? wheel_ + towardsNext : towardsNext;
    // A notch the other way starts the count anew: 0.4 three times gives 1.2 and turns, while 0.8
    // followed by -0.3 leaves -0.3.
    if (std::abs(wheel_) < 1.0f) {
        return true;
    }
    wheel_ = 0;
    scrollToPage(next);
    return true;
}

void PageView::onScrollEnded()
{
    if (target_ < 0) {
        return;
    }
    const long old = current_;
    current_ = target_;
    // Cleared before the callback, so that a callback may start another turn without its target
    // being wiped afterwards.
    target_ = -1;
    if (current_ != old && callback_) {
        // The callback may drop the last reference to this view or replace callback_ while it
        // runs; the two local copies keep both alive until it returns.
        Ptr<Node> keep = shared_from_this();
        auto callback = callback_;
        callback(this, EventType::TURNING);
    }
}

Ptr<Node> PageView::createCloneInstance() const
{
    return PageView::create();
}

void PageView::copySpecialProperties(const Node& source)
{
    const auto& s = static_cast<const PageView&>(source);
    // ScrollView's copy is left out because it would clone the pages as plain children, besides
    // the loop below.
    Layout::copySpecialProperties(source);
    setClippingEnabled(true);
    threshold_ = s.threshold_;
    for (const auto& page : s.pages_) {
        if (auto copy = page->clone()) {
            pages_.push_back(copy);
            inner_->addChild(copy);
        }
    }
    // Set before the layout, which clamps it to the pages that were cloned and moves the container
    // there.
    current_ = s.current_;
    doLayout();
}

} // namespace engine::ui
