#pragma once
// EventTurn: one turn of the servers' event loop, from a handler's start to its end. Whatever is written to the
// connections during a turn (a move's answers to four players, a round's messages, a sweep of probes) goes out at the
// turn's end, in one write per connection, instead of one write per message.
//
//   void onRead(...) {
//       EventTurn turn;        // the outermost one flushes when it goes
//       link.receive(...);     // sends queue up; each link asks to be flushed at the end (atEnd)
//   }
//
// The handlers that may send open a turn (reads, timers, password results, closings, accepts, calls from tests);
// a send outside any turn asks for a flush of its own from the io_context's queue, so nothing is ever left unsent.
//
// Thread safety: per thread (the servers' thread); turns nest.

#include <memory>
#include <vector>

namespace velmora::server {

class EventTurn
{
public:
    class Flushable
    {
    public:
        virtual ~Flushable() = default;
        virtual void endOfTurn() = 0;
    };

    EventTurn();
    ~EventTurn();
    EventTurn(const EventTurn&) = delete;
    EventTurn& operator=(const EventTurn&) = delete;

    // True inside a turn of this thread.
    static bool active();
    // `f` is flushed when the outermost turn ends (call only while active()).
    static void atEnd(std::shared_ptr<Flushable> f);

private:
    bool outermost_;
};

} // namespace velmora::server
