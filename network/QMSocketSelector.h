#pragma once
// QMSocketSelector: the selectors of one connection, one per (main id, assistant id) pair — the pair whose text
// "%u_%u" is a record's selectorKey.
//
// At most one selector per pair; adding under a pair already taken replaces it (with a new item, so a running call of
// the old one is not disturbed). The pairs are looked up as one 64-bit number: finding the selector of a received
// record (once per message, on the UI thread) neither formats nor hashes text, and allocates nothing.
//
// Thread safety: UI thread only.

#include "network/QMSocketSelectorItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace QM {

class QMSocketSelector
{
public:
    using ItemPtr = std::shared_ptr<QMSocketSelectorItem>;

    // An empty callable is ignored.
    void add(std::uint32_t mainId, std::uint32_t assistantId, QMSocketSelectorItem::Callable callable);
    void remove(std::uint32_t mainId, std::uint32_t assistantId);
    void clear() { items_.clear(); }

    // The selector of the pair, or null. The returned pointer keeps the item alive while it is called.
    ItemPtr find(std::uint32_t mainId, std::uint32_t assistantId) const;
    bool contains(std::uint32_t mainId, std::uint32_t assistantId) const
    {
        return items_.find(pairOf(mainId, assistantId)) != items_.end();
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    static std::uint64_t pairOf(std::uint32_t mainId, std::uint32_t assistantId)
    {
        return std::uint64_t{mainId} << 32 | assistantId;
    }
    // Mixes both halves (the identity hash of std::hash<uint64_t> would leave the main id to the bucket count).
    struct Hash
    {
        std::size_t operator()(std::uint64_t pair) const noexcept
        {
            return static_cast<std::size_t>((pair ^ (pair >> 29)) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<std::uint64_t, ItemPtr, Hash> items_;
};

} // namespace QM
