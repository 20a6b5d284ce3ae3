/*
 * Keeps one callable per main and assistant id pair; adding a pair again replaces its item.
 */
#include "network/QMSocketSelector.h"

namespace QM {

void QMSocketSelector::add(std::uint32_t mainId, std::uint32_t assistantId, QMSocketSelectorItem::Callable callable)
{
    if (!callable) {
        return;
    }
    items_.insert_or_assign(pairOf(mainId, assistantId), std::make_shared<QMSocketSelectorItem>(std::move(callable)));
}

void QMSocketSelector::remove(std::uint32_t mainId, std::uint32_t assistantId)
{
    items_.erase(pairOf(mainId, assistantId));
}

QMSocketSelector::ItemPtr QMSocketSelector::find(std::uint32_t mainId, std::uint32_t assistantId) const
{
    auto it = items_.find(pairOf(mainId, assistantId));
    // The caller shares ownership, so a callable that removes or replaces its own entry stays
    // alive while that pointer is held.
    return it == items_.end() ? nullptr : it->second;
}

} // namespace QM
