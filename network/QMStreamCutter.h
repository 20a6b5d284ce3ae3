#pragma once
// QMStreamCutter: cuts a received byte stream into messages. Bytes go in (append), whole messages come out (cut).
// It knows nothing of sockets, pools or threads, so tests and the fuzz target feed it arbitrary chunks directly.
//
// A message is a 20-byte header whose first u32 (little-endian) is the length of the whole message, followed by
// that length minus 20 body bytes. cut() hands out a message once all of its bytes are buffered; bytes that do not
// yet form a whole message stay for the next chunk. A header announcing fewer than 20 or more than 4116 bytes is a
// broken stream (it could never be held in a record, and below 20 it would never advance): cut() reports BadSize
// and keeps reporting it until clear(), because there is no way to find the next message boundary.
//
// The buffer is one byte vector with a read offset: cutting only moves the offset, and the remainder is moved to the
// front only when an append would not fit behind it, so in steady state neither cutting nor appending allocates.
//
// Thread safety: none; one owner (a connection's reader thread).

#include "network/QMNetLimits.h"
#include "network/tagNetMessageHead.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QM {

class QMStreamCutter
{
public:
    enum class Result
    {
        NeedMore, // no whole message is buffered
        Message,  // `frame` holds the next message, which has been taken from the buffer
        BadSize   // the next header announces an impossible length; the stream is broken
    };

    struct Frame
    {
        tagNetMessageHead head;
        // The body bytes: valid until the next append() or clear().
        const std::uint8_t* body = nullptr;
        std::uint32_t bodySize = 0;
    };

    explicit QMStreamCutter(std::size_t reserveBytes = NetLimits::kReassemblyReserveBytes);

    // Appends `length` bytes (may be 0) in stream order.
    void append(const void* bytes, std::size_t length);
    // The same without a copy: prepare() returns room for at least `length` bytes behind the buffered ones (valid
    // until the next call of any other member), the caller reads into it, and commit() appends the `used` bytes
    // that arrived (at most `length`). The reader receives straight into the buffer this way.
    std::uint8_t* prepare(std::size_t length);
    void commit(std::size_t used);
    // Takes the next whole message from the front, if there is one.
    Result cut(Frame& frame);
    // Empties the buffer (the connection ended) and forgets a broken stream.
    void clear();

    // Bytes buffered and not yet cut.
    std::size_t buffered() const { return end_ - begin_; }
    // Bytes the buffer can hold before it must grow.
    std::size_t capacity() const { return buffer_.size(); }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;    // first byte not yet cut
    std::size_t end_ = 0;      // one past the last received byte
    std::size_t prepared_ = 0; // room handed out by prepare() and not yet committed
    bool broken_ = false;
};

} // namespace QM
