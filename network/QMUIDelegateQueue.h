#pragma once
// QMUIDelegateQueue<T>: an unordered set of observer pointers (a hash set with a maximum load factor of 1.0).
// Iteration order is the set's own order, not the order of adding. The sessions build their deferred observer
// protocol from three of these (see QMDeferredObserverSet).
//
// Thread safety: UI thread only. The set does not own its observers.

#include <cstddef>
#include <unordered_set>

namespace QM {

template <class T>
class QMUIDelegateQueue
{
public:
    using Set = std::unordered_set<T>;
    using const_iterator = typename Set::const_iterator;

    QMUIDelegateQueue() { set_.max_load_factor(1.0f); }

    // Inserts p (no duplicate).
    void addObserver(T p) { set_.insert(p); }
    // Erases p if present.
    void removeObserver(T p) { set_.erase(p); }

    bool contains(T p) const { return set_.find(p) != set_.end(); }
    std::size_t size() const { return set_.size(); }
    bool empty() const { return set_.empty(); }
    void clear() { set_.clear(); }

    const_iterator begin() const { return set_.begin(); }
    const_iterator end() const { return set_.end(); }

private:
    Set set_;
};

} // namespace QM
