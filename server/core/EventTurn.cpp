#include "server/core/EventTurn.h"

namespace velmora::server {

namespace {

struct Turn
{
    int depth = 0;
    std::vector<std::shared_ptr<EventTurn::Flushable>> pending;
};

thread_local Turn current;

} // namespace

EventTurn::EventTurn() : outermost_(current.depth == 0)
{
    ++current.depth;
}

EventTurn::~EventTurn()
{
    if (outermost_) {
        // A flush may queue more (a link closed while writing tells its handler later, not here): take turns until
        // nothing is left.
        while (!current.pending.empty()) {
            std::vector<std::shared_ptr<Flushable>> due;
            due.swap(current.pending);
            for (const auto& f : due) {
                f->endOfTurn();
            }
        }
    }
    --current.depth;
}

bool EventTurn::active()
{
    return current.depth > 0;
}

void EventTurn::atEnd(std::shared_ptr<Flushable> f)
{
    current.pending.push_back(std::move(f));
}

} // namespace velmora::server
