#pragma once
// QMSocketSelectorItem: one handler registered for a (main id, assistant id) pair of a connection.
//
// The callable receives the received record, valid only during the call; its bool result is not used (the selector
// stays registered until someone removes it). Items are held by shared_ptr: a selector that replaces or removes
// itself, or closes the connection, from inside its call stays intact until the call returns.
//
// Thread safety: UI thread only.

#include <functional>
#include <utility>

namespace QM {

struct QMSocketMessage;

class QMSocketSelectorItem
{
public:
    using Callable = std::function<bool(QMSocketMessage*)>;

    explicit QMSocketSelectorItem(Callable callable) : callable_(std::move(callable)) {}

    bool operator()(QMSocketMessage* message) const { return callable_ ? callable_(message) : false; }
    explicit operator bool() const { return static_cast<bool>(callable_); }

private:
    Callable callable_;
};

} // namespace QM
