#pragma once
// QMDispatchTable: how a session reads its received messages — one constant table of rows (main id, assistant id,
// handle code, body rule, handler), read in one place, denying by default whatever it does not list.
//
// A row takes the messages whose ids match it (kAnyId matches every value). The first matching row is the message's
// row, so a row for one assistant id or handle code goes before the row that takes the rest of its family. Then:
//   - no row: the message is ignored;
//   - the row's body rule refuses the body's size: the message is ignored (the row's `refused` hook, when it has one,
//     hears it: a few messages are logged when refused);
//   - otherwise the row's handler runs (a row without a handler lists a message that is known and ignored).
// A handler therefore reads its records (recordOf, recordAt of QMSocketMessage.h) without testing the size again.
//
// Thread safety: the table is a constant; dispatch() runs on the thread of the session (the UI thread).

#include "network/QMSocketMessage.h"
#include "network/tagNetMessageHead.h"

#include <span>
#include <cstddef>
#include <cstdint>

namespace QM {

// In a row: matches every assistant id, or every handle code.
inline constexpr std::uint32_t kAnyId = 0xFFFFFFFFu;

// What the body of a row's messages must be. Sizes in bytes.
struct QMBodyRule
{
    enum class Kind : std::uint8_t
    {
        Any,     // any size (the handler reads nothing, or passes the body on whole)
        Exactly, // exactly `bytes`: one fixed-size record
        AtLeast, // at least `bytes`: a record whose receiver reads a known first part
        Records  // `prefix` bytes, then at least `minRecords` records of `bytes` each
    };
    Kind kind = Kind::Any;
    std::uint16_t bytes = 0;
    std::uint16_t prefix = 0;
    std::uint16_t minRecords = 0;
    // Records: a trailing partial record makes the whole body wrong; when false, the partial record is left unread.
    bool whole = false;

    constexpr bool accepts(std::size_t size) const
    {
        switch (kind) {
        case Kind::Any:
            return true;
        case Kind::Exactly:
            return size == bytes;
        case Kind::AtLeast:
            return size >= bytes;
        case Kind::Records: {
            if (size < prefix || bytes == 0) {
                return false;
            }
            const std::size_t listBytes = size - prefix;
            return listBytes / bytes >= minRecords && (!whole || listBytes % bytes == 0);
        }
        }
        return false;
    }

    static constexpr QMBodyRule any() { return {}; }
    static constexpr QMBodyRule exactly(std::size_t size) { return {Kind::Exactly, narrow(size), 0, 0, false}; }
    template <class Record>
    static constexpr QMBodyRule exactly()
    {
        return exactly(sizeof(Record));
    }
    static constexpr QMBodyRule atLeast(std::size_t size) { return {Kind::AtLeast, narrow(size), 0, 0, false}; }
    template <class Record>
    static constexpr QMBodyRule atLeast()
    {
        return atLeast(sizeof(Record));
    }
    // A list: `prefix` bytes, then at least `minRecords` Records; a trailing partial record is left unread.
    template <class Record>
    static constexpr QMBodyRule records(std::size_t minRecords = 0, std::size_t prefix = 0)
    {
        return {Kind::Records, narrow(sizeof(Record)), narrow(prefix), narrow(minRecords), false};
    }
    // A list of at least `minRecords` Records and nothing else: a trailing partial record makes the body wrong.
    template <class Record>
    static constexpr QMBodyRule wholeRecords(std::size_t minRecords)
    {
        return {Kind::Records, narrow(sizeof(Record)), 0, narrow(minRecords), true};
    }

private:
    // Sizes of a rule are those of received bodies (at most 4096 bytes): they fit 16 bits.
    static constexpr std::uint16_t narrow(std::size_t value) { return static_cast<std::uint16_t>(value); }
    static_assert(NetLimits::kMaxRecvBodyBytes <= 0xFFFF);
};

// One row of a session's table.
template <class Session>
struct QMMessageRoute
{
    using Handler = void (Session::*)(QMSocketMessage&);

    std::uint32_t mainId = 0;
    std::uint32_t assistantId = kAnyId;
    std::uint32_t handleCode = kAnyId;
    QMBodyRule body;
    Handler handler = nullptr; // null: the message is known and ignored
    Handler refused = nullptr; // hears a message of this row whose body the rule refused; null: nobody

    constexpr bool matches(const tagNetMessageHead& head) const
    {
        return head.bMainID == mainId && (assistantId == kAnyId || head.bAssistantID == assistantId) &&
               (handleCode == kAnyId || head.bHandleCode == handleCode);
    }
};

// A session's rows, in the order they are tried. The rows live in a constant array of the session.
template <class Session>
using QMDispatchTable = std::span<const QMMessageRoute<Session>>;

// The message's row in `table`: the first that matches its ids; null when none does.
template <class Session>
const QMMessageRoute<Session>* findRoute(QMDispatchTable<Session> table, const tagNetMessageHead& head)
{
    for (const QMMessageRoute<Session>& route : table) {
        if (route.matches(head)) {
            return &route;
        }
    }
    return nullptr;
}

// Reads one message through `table` (see the header comment). Returns true when a handler ran.
template <class Session>
bool dispatch(Session& session, QMDispatchTable<Session> table, QMSocketMessage& message)
{
    const QMMessageRoute<Session>* route = findRoute(table, message.messageHead);
    if (route == nullptr) {
        return false;
    }
    if (!route->body.accepts(bodySize(message))) {
        if (route->refused != nullptr) {
            (session.*(route->refused))(message);
        }
        return false;
    }
    if (route->handler == nullptr) {
        return false;
    }
    (session.*(route->handler))(message);
    return true;
}

} // namespace QM
