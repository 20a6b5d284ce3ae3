#pragma once
// QMSocketMessage: one received message or connection event, handed from a connection's reader thread to the UI
// thread; and gMemPool, the process-wide pool its records come from.
//
// Lifetime: a record handed to a handler, selector or observer is valid only during that call and must be treated as
// read-only; it goes back to the pool right after the call returns. Copy whatever you keep.
// Body bytes after bodySize are zero (a short body reads as zeros, never as an earlier message's bytes).
//
// Thread safety: getMessage() and releaseMessage() are safe from any thread (the pool's lock). A record belongs to
// one thread at a time: the reader while filling it, the UI thread once it is queued.

#include "network/QMMemPool.h"
#include "network/QMNetLimits.h"
#include "network/emSocketStatus.h"
#include "network/tagNetMessageHead.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace QM {

struct QMSocketMessage
{
    tagNetMessageHead messageHead;                       // copy of the received header (zero for an event record)
    std::int32_t bodySize = 0;                           // body length in bytes: uTotalSize - 20
    std::uint8_t body[NetLimits::kMaxRecvBodyBytes];     // the body bytes (zero after bodySize)
    emSocketStatus status = SocketStatus_None;           // what the record reports
    char selectorKey[NetLimits::kSelectorKeyBytes] = {}; // "%u_%u" of main and assistant id, NUL-terminated

    // Takes a block from gMemPool and makes it an empty record; null when the pool is exhausted (check it).
    static QMSocketMessage* getMessage();
    // Gives the record back to gMemPool; null is ignored.
    static void releaseMessage(QMSocketMessage* record);

    // Copies the header and `length` body bytes and builds selectorKey. Refuses (returns false, record unchanged) a
    // body longer than 4096 bytes or a null body with a length.
    bool setMessage(const tagNetMessageHead& head, const void* bodyBytes, std::size_t length);

    std::string_view key() const { return std::string_view(selectorKey); }

    // Writes "%u_%u" of the two ids into `out` (NUL-terminated); returns the text's length.
    static std::size_t formatSelectorKey(std::uint32_t mainId, std::uint32_t assistantId,
                                         char (&out)[NetLimits::kSelectorKeyBytes]);
};

// The process-wide pool of records: blocks of one QMSocketMessage, 32 made at start, at most 1024 at any time.
// Never destroyed, so a reader thread still running at exit never touches a destroyed pool.
QMMemPool& messagePool();
extern QMMemPool& gMemPool;

} // namespace QM
