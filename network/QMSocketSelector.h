#pragma once
// QMSocketSelector: the selectors of one connection, keyed by the text "%u_%u" of main and assistant id.
//
// At most one selector per key; adding under an existing key replaces it (with a new item, so a running call of
// the old one is not disturbed). Lookup takes a string_view, so finding the selector of a received record needs no
// allocation.
//
// Thread safety: UI thread only.

#include "network/QMSocketSelectorItem.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace QM {

class QMSocketSelector
{
public:
    using ItemPtr = std::shared_ptr<QMSocketSelectorItem>;

    // An empty callable is ignored.
    void add(std::string_view key, QMSocketSelectorItem::Callable callable);
    void remove(std::string_view key);
    void clear() { items_.clear(); }

    // The selector under `key`, or null. The returned pointer keeps the item alive while it is called.
    ItemPtr find(std::string_view key) const;
    bool contains(std::string_view key) const { return items_.find(key) != items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, ItemPtr, Hash, std::equal_to<>> items_;
};

} // namespace QM
