#pragma once
// A small process-wide event registry for games: handlers registered by event id, events dispatched to every handler
// of their id in registration order.
//
// Thread safety: UI thread only.

#include <functional>
#include <memory>
#include <vector>

namespace QM {

// An event: an id and a pointer to its data. The event does not own the data; whoever dispatches it keeps the data
// alive until DispatchEvent returns. Games may derive their own event types (the destructor is virtual).
class GEvent
{
public:
    GEvent(int id, void* data) : id_(id), data_(data) {}
    virtual ~GEvent() = default;
    GEvent(const GEvent&) = delete;
    GEvent& operator=(const GEvent&) = delete;

    int getId() const { return id_; }
    void* getData() const { return data_; }

private:
    int id_;
    void* data_;
};

class QMEventManeger
{
public:
    // Called with the event's id and its data pointer; the pointer is valid only during the call.
    using Handler = std::function<void(int eventId, void* data)>;

    // The process-wide registry, made on first use.
    static QMEventManeger* getInstance();
    // Frees the registry and its handlers; the next getInstance() makes a new, empty one. Not from inside a handler.
    static void deleteInstance();

    // Appends a handler for `eventId`. A handler added while an event is being dispatched does not see that event.
    void ObserveEvent(int eventId, Handler handler);

    // Takes ownership of `event`, calls every handler whose id equals the event's, in registration order, with
    // (event id, event data), and frees the event once when they have all returned. A null event does nothing.
    void DispatchEvent(std::unique_ptr<GEvent> event);
    // The same for a raw pointer from `new`: ownership passes to the registry.
    void DispatchEvent(GEvent* event) { DispatchEvent(std::unique_ptr<GEvent>(event)); }

private:
    QMEventManeger() = default;

    struct Entry
    {
        int eventId;
        // Shared so that a dispatch can keep the handlers it calls alive while one of them registers more.
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> handlers_;
};

} // namespace QM
