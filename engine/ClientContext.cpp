#include "engine/ClientContext.h"

#include <atomic>

namespace engine {

ClientContext::~ClientContext()
{
    Scope scope(*this);
    while (!made_.empty()) {
        const std::size_t index = made_.back();
        made_.pop_back();
        // Taken out of the slot before the call: a destructor may make new instances, which can move the slots.
        std::function<void()> destroy = std::move(slots_[index].destroy);
        slots_[index] = Slot{};
        if (destroy) {
            destroy();
        }
    }
}

std::size_t ClientContext::nextSlotIndex()
{
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

ClientContext::Slot& ClientContext::slotAt(std::size_t index)
{
    if (index >= slots_.size()) {
        slots_.resize(index + 1);
    }
    return slots_[index];
}

std::size_t ClientContext::instanceCount() const
{
    return made_.size();
}

} // namespace engine
