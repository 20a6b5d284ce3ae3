#pragma once
// QMSocketMessage: one received message or connection event, handed from a connection's reader thread to the UI
// thread; and gMemPool, the process-wide pool its records come from.
//
// Lifetime: a record handed to a handler, selector or observer is valid only during that call and must be treated as
// read-only; it goes back to the pool right after the call returns. Copy whatever you keep.
// Body bytes after bodySize are zero (a short body reads as zeros, never as an earlier message's bytes).
//
// Layout: everything the dispatch reads (header, size, status, key) sits in the record's first 64 bytes, and records
// start on a cache line, so the UI thread touches one line per record that the reader filled (the field order is
// ours to choose: records never go on the wire).
//
// Thread safety: getMessage() and releaseMessage() are safe from any thread (the pool's lock). A record belongs to
// one thread at a time: the reader while filling it, the UI thread once it is queued.

#include "network/QMMemPool.h"
#include "network/QMNetLimits.h"
#include "network/emSocketStatus.h"
#include "network/tagNetMessageHead.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace QM {

struct alignas(64) QMSocketMessage
{
    tagNetMessageHead messageHead;                       // copy of the received header (zero for an event record)
    std::int32_t bodySize = 0;                           // body length in bytes: uTotalSize - 20
    emSocketStatus status = SocketStatus_None;           // what the record reports
    char selectorKey[NetLimits::kSelectorKeyBytes] = {}; // "%u_%u" of main and assistant id, NUL-terminated
    // Bookkeeping of the pool, not part of the message: body bytes that may be non-zero, so that clearing a reused
    // record costs its last body, not 4096 bytes. Kept by setMessage() and getMessage(); never write it. It sits in
    // the first cache line, which the reader writes anyway (behind the body it would cost one more line per record).
    std::uint16_t dirtyBytes_ = 0;
    std::uint8_t body[NetLimits::kMaxRecvBodyBytes] = {}; // the body bytes (zero after bodySize)

    // Takes a block from gMemPool and makes it an empty record (all zero); null when the pool is exhausted (check
    // it).
    static QMSocketMessage* getMessage();
    // Gives the record back to gMemPool; null is ignored.
    static void releaseMessage(QMSocketMessage* record);
    // Batch forms (one pool lock per 64 records): getMessages() fills `out` with up to `count` empty records and
    // returns how many (fewer: the pool is exhausted); releaseMessages() gives `count` records back, skipping nulls.
    static std::size_t getMessages(QMSocketMessage** out, std::size_t count);
    static void releaseMessages(QMSocketMessage* const* records, std::size_t count);
    // For a reader that fills every record at once with setMessage(): like getMessages(), but the records are not
    // emptied first (setMessage() writes every field and clears what an earlier, longer body left behind).
    static std::size_t takeMessagesToFill(QMSocketMessage** out, std::size_t count);
    // Raises gMemPool's maximum to `blocks` records (never lowers it): for a program that runs many clients, each
    // with its connections, in one process.
    static void raisePoolMaximum(std::size_t blocks);

    // Copies the header and `length` body bytes and builds selectorKey. Refuses (returns false, record unchanged) a
    // body longer than 4096 bytes or a null body with a length.
    bool setMessage(const tagNetMessageHead& head, const void* bodyBytes, std::size_t length);
    // The same with the selector key already made (formatSelectorKey of the header's ids; `keyLength` characters
    // without the terminator): a reader that sees the same few keys over and over keeps them made.
    bool setMessage(const tagNetMessageHead& head, const void* bodyBytes, std::size_t length, const char* key,
                    std::size_t keyLength);

    std::string_view key() const { return std::string_view(selectorKey); }

    // Writes "%u_%u" of the two ids into `out` (NUL-terminated); returns the text's length.
    static std::size_t formatSelectorKey(std::uint32_t mainId, std::uint32_t assistantId,
                                         char (&out)[NetLimits::kSelectorKeyBytes]);

private:
    void makeEmpty();
};

static_assert(offsetof(QMSocketMessage, dirtyBytes_) + sizeof(std::uint16_t) <= 64,
              "what the dispatch reads and the reader's bookkeeping fit the first cache line");

// ---- Reading a received body (the one reader of every session) --------------------------------------------------

// The body bytes a handler may read: bodySize, never below 0 and never beyond the record's 4096 body bytes (a record
// filled by hand with a wrong bodySize cannot send a reader past the end).
inline std::size_t bodySize(const QMSocketMessage& message)
{
    if (message.bodySize <= 0) {
        return 0;
    }
    const auto size = static_cast<std::size_t>(message.bodySize);
    return size < sizeof message.body ? size : sizeof message.body;
}

// A copy of the `Record` that starts `offset` bytes into the body. Bytes past the end of the body read as zero, so a
// short body yields zeros, never undefined behaviour; the dispatch has checked the size before a handler reads.
template <class Record>
Record recordAt(const QMSocketMessage& message, std::size_t offset)
{
    static_assert(std::is_trivially_copyable_v<Record>, "a wire record is copied as bytes");
    static_assert(sizeof(Record) <= NetLimits::kMaxRecvBodyBytes, "a wire record fits a received body");
    Record record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    const std::size_t size = bodySize(message);
    if (offset < size) {
        const std::size_t available = size - offset;
        std::memcpy(static_cast<void*>(&record), message.body + offset,
                    available < sizeof record ? available : sizeof record);
    }
    return record;
}

// The record at the start of the body.
template <class Record>
Record recordOf(const QMSocketMessage& message)
{
    return recordAt<Record>(message, 0);
}

// How many whole `Record`s follow the first `prefix` body bytes (a trailing partial record does not count).
template <class Record>
std::size_t recordCount(const QMSocketMessage& message, std::size_t prefix = 0)
{
    const std::size_t size = bodySize(message);
    return size > prefix ? (size - prefix) / sizeof(Record) : 0;
}

// The process-wide pool of records: blocks of one QMSocketMessage, 32 made at start, at most 1024 at any time.
// Never destroyed, so a reader thread still running at exit never touches a destroyed pool.
QMMemPool& messagePool();
extern QMMemPool& gMemPool;

} // namespace QM
