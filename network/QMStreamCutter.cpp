/*
 * Buffers a received byte stream and cuts whole messages out of it in place. Bytes enter behind
 * end_ through prepare() and commit(), which append() wraps, and cut() consumes them from begin_.
 * A Frame's body points into the buffer, so it must be used before the next prepare(), which may
 * move or reallocate the bytes.
 */
#include "network/QMStreamCutter.h"

#include <algorithm>
#include <cstring>

namespace QM {

// Sized, not just reserved, because callers write straight into data() + end_.
QMStreamCutter::QMStreamCutter(std::size_t reserveBytes) : buffer_(std::max<std::size_t>(reserveBytes, 64)) {}

void QMStreamCutter::append(const void* bytes, std::size_t length)
{
    if (length == 0 || bytes == nullptr) {
        return;
    }
    std::memcpy(prepare(length), bytes, length);
    commit(length);
}

std::uint8_t* QMStreamCutter::prepare(std::size_t length)
{
    if (begin_ == end_) {
        begin_ = end_ = 0; // everything was cut: start again at the front for free
    }
    if (buffer_.size() - end_ < length) {
        // Move the uncut remainder (less than one message, unless the owner stopped cutting) to the front.
        const std::size_t remaining = end_ - begin_;
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, remaining);
            begin_ = 0;
            end_ = remaining;
        }
        if (buffer_.size() - end_ < length) {
            // With 64 bytes, end_ at 60 and 100 wanted, this grows to max(128, 160) = 160.
            buffer_.resize(std::max(buffer_.size() * 2, end_ + length));
        }
    }
    prepared_ = length;
    return buffer_.data() + end_;
}

void QMStreamCutter::commit(std::size_t used)
{
    // The clamp keeps end_ inside the buffer; a second commit() without prepare() adds nothing.
    end_ += std::min(used, prepared_);
    prepared_ = 0;
}

QMStreamCutter::Result QMStreamCutter::cut(Frame& frame)
{
    if (broken_) {
        return Result::BadSize;
    }
    const std::size_t available = end_ - begin_;
    if (available < NetLimits::kHeadBytes) {
        return Result::NeedMore;
    }
    const std::uint8_t* front = buffer_.data() + begin_;
    const tagNetMessageHead head = tagNetMessageHead::read(front);
    // Checked before waiting for the body, so a bad length is reported at once.
    if (head.uTotalSize < NetLimits::kHeadBytes || head.uTotalSize > NetLimits::kMaxRecvMessageBytes) {
        broken_ = true;
        return Result::BadSize;
    }
    if (available < head.uTotalSize) {
        return Result::NeedMore;
    }
    frame.head = head;
    frame.body = front + NetLimits::kHeadBytes;
    frame.bodySize = head.uTotalSize - static_cast<std::uint32_t>(NetLimits::kHeadBytes);
    begin_ += head.uTotalSize;
    return Result::Message;
}

void QMStreamCutter::clear()
{
    begin_ = end_ = 0;
    broken_ = false;
}

} // namespace QM
