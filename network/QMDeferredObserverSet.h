#pragma once
// QMDeferredObserverSet<T>: the deferred observer protocol of the sessions, built on three QMUIDelegateQueue sets:
// pending additions, pending removals and active observers.
//
//   addObserver(p)     p joins the pending additions and leaves the pending removals.
//   removeObserver(p)  p joins the pending removals and leaves the pending additions.
//   dispatch(event)    1. pending additions move into the active set; 2. pending removals leave it; 3. every active
//                      observer is called with `event`, in the set's order, except one that is in the pending
//                      removals at that moment; the callable's result is not used; 4. returns true.
//
// So an observer added during a dispatch is first called by the next dispatch; one removed during a dispatch is not
// called again, not even for the rest of the current event; an observer may remove itself (and then be destroyed
// after its callback returns) from inside its callback.
//
// Re-entrancy: a callback may add or remove observers or start a nested dispatch. Each dispatch walks a snapshot of
// the active set (the sets may change under it), and skips an observer that has left the active set meanwhile (a
// nested dispatch applied its removal). Snapshots are kept per nesting depth and reused, so a dispatch does not
// allocate once warm.
//
// Thread safety: UI thread only. The set does not own its observers; an observer must remove itself before it is
// destroyed.

#include "network/QMUIDelegateQueue.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace QM {

template <class T>
class QMDeferredObserverSet
{
public:
    void addObserver(T p)
    {
        pendingAdditions_.addObserver(p);
        pendingRemovals_.removeObserver(p);
    }

    void removeObserver(T p)
    {
        pendingRemovals_.addObserver(p);
        pendingAdditions_.removeObserver(p);
    }

    // Calls `event(observer)` for every active observer (see above). Returns true.
    template <class Event>
    bool dispatch(Event&& event)
    {
        for (T p : pendingAdditions_) {
            active_.addObserver(p);
        }
        pendingAdditions_.clear();
        for (T p : pendingRemovals_) {
            active_.removeObserver(p);
        }
        pendingRemovals_.clear();

        if (depth_ == snapshots_.size()) {
            snapshots_.emplace_back();
        }
        // Index, not reference: a nested dispatch may add a level and move the outer vectors.
        const std::size_t level = depth_++;
        snapshots_[level].assign(active_.begin(), active_.end());
        struct Leave
        {
            std::size_t& depth;
            ~Leave() { --depth; }
        } leave{depth_};

        for (std::size_t i = 0; i < snapshots_[level].size(); ++i) {
            T p = snapshots_[level][i];
            if (pendingRemovals_.contains(p) || !active_.contains(p)) {
                continue;
            }
            event(p);
        }
        snapshots_[level].clear();
        return true;
    }

    // Whether p would be called by the next dispatch.
    bool isObserver(T p) const
    {
        if (pendingRemovals_.contains(p)) {
            return false;
        }
        return active_.contains(p) || pendingAdditions_.contains(p);
    }

    // Observers the next dispatch would call.
    std::size_t observerCount() const
    {
        std::size_t n = 0;
        for (T p : active_) {
            if (!pendingRemovals_.contains(p)) {
                ++n;
            }
        }
        for (T p : pendingAdditions_) {
            if (!active_.contains(p)) {
                ++n;
            }
        }
        return n;
    }

    // Forgets every observer (a session that is reset).
    void clear()
    {
        pendingAdditions_.clear();
        pendingRemovals_.clear();
        active_.clear();
    }

    const QMUIDelegateQueue<T>& pendingAdditions() const { return pendingAdditions_; }
    const QMUIDelegateQueue<T>& pendingRemovals() const { return pendingRemovals_; }
    const QMUIDelegateQueue<T>& active() const { return active_; }

private:
    QMUIDelegateQueue<T> pendingAdditions_;
    QMUIDelegateQueue<T> pendingRemovals_;
    QMUIDelegateQueue<T> active_;
    std::vector<std::vector<T>> snapshots_;
    std::size_t depth_ = 0;
};

} // namespace QM
