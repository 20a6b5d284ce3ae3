#include "network/QMSocketSelector.h"

namespace QM {

void QMSocketSelector::add(std::string_view key, QMSocketSelectorItem::Callable callable)
{
    if (!callable) {
        return;
    }
    auto item = std::make_shared<QMSocketSelectorItem>(std::move(callable));
    auto it = items_.find(key);
    if (it != items_.end()) {
        it->second = std::move(item);
    } else {
        items_.emplace(std::string(key), std::move(item));
    }
}

void QMSocketSelector::remove(std::string_view key)
{
    auto it = items_.find(key);
    if (it != items_.end()) {
        items_.erase(it);
    }
}

QMSocketSelector::ItemPtr QMSocketSelector::find(std::string_view key) const
{
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : it->second;
}

} // namespace QM
