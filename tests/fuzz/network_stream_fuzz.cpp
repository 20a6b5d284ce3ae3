// Fuzz target for the stream cutter: arbitrary bytes in arbitrary chunks.
//
// Input layout: the first byte n (0-15 used) says how many chunk-size bytes follow; each of those bytes gives the
// size of one chunk (1-256), used in turn and repeated; everything after them is the received stream. Bit 4 of the
// first byte chooses how chunks go in: append(), or prepare() of a larger room with commit() of the chunk's bytes,
// as the reader receives straight into the buffer (a read that fills less than it asked for).
//
// Checked: no crash, hang or leak; every cut message is a whole, valid message; and the chunking never changes the
// outcome — the messages cut, in order, and whether the stream broke, equal those of a plain walk over the whole
// stream. Each cut message also goes through a pooled record, as the reader does.

#include "network/QMSocketMessage.h"
#include "network/QMStreamCutter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Outcome
{
    std::vector<std::pair<std::size_t, std::uint32_t>> messages; // (offset in the stream, uTotalSize)
    bool broken = false;
};

std::uint32_t readLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The framing rule, written out plainly over the whole stream.
Outcome walk(const std::uint8_t* data, std::size_t size)
{
    Outcome out;
    std::size_t offset = 0;
    while (size - offset >= QM::NetLimits::kHeadBytes) {
        const std::uint32_t total = readLe32(data + offset);
        if (total < QM::NetLimits::kHeadBytes || total > QM::NetLimits::kMaxRecvMessageBytes) {
            out.broken = true;
            break;
        }
        if (size - offset < total) {
            break;
        }
        out.messages.emplace_back(offset, total);
        offset += total;
    }
    return out;
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t sizeCount = data[0] & 0x0F;
    const bool receiveInPlace = (data[0] & 0x10) != 0;
    if (size < 1 + sizeCount) {
        return 0;
    }
    std::vector<std::size_t> chunkSizes;
    for (std::size_t i = 0; i < sizeCount; ++i) {
        chunkSizes.push_back(std::size_t(data[1 + i]) + 1);
    }
    if (chunkSizes.empty()) {
        chunkSizes.push_back(size); // one chunk
    }
    const std::uint8_t* stream = data + 1 + sizeCount;
    const std::size_t streamSize = size - 1 - sizeCount;

    QM::QMStreamCutter cutter(64); // small, so that growth and compaction are exercised
    Outcome chunked;
    std::size_t offset = 0;   // bytes appended so far
    std::size_t consumed = 0; // bytes cut so far
    for (std::size_t i = 0; offset < streamSize && !chunked.broken; ++i) {
        const std::size_t n = std::min(chunkSizes[i % chunkSizes.size()], streamSize - offset);
        if (receiveInPlace) {
            // The room asked for is larger than what arrives, as with reads of a fixed size.
            std::uint8_t* room = cutter.prepare(n + 300);
            std::memcpy(room, stream + offset, n);
            cutter.commit(n);
        } else {
            cutter.append(stream + offset, n);
        }
        offset += n;
        QM::QMStreamCutter::Frame frame;
        for (;;) {
            const auto result = cutter.cut(frame);
            if (result == QM::QMStreamCutter::Result::NeedMore) {
                break;
            }
            if (result == QM::QMStreamCutter::Result::BadSize) {
                chunked.broken = true;
                break;
            }
            const std::uint32_t total = frame.head.uTotalSize;
            check(total >= QM::NetLimits::kHeadBytes && total <= QM::NetLimits::kMaxRecvMessageBytes);
            check(frame.bodySize == total - QM::NetLimits::kHeadBytes);
            check(consumed + total <= offset);
            // The body handed out is the stream's own bytes.
            for (std::uint32_t b = 0; b < frame.bodySize; b += 97) {
                check(frame.body[b] == stream[consumed + QM::NetLimits::kHeadBytes + b]);
            }
            chunked.messages.emplace_back(consumed, total);
            consumed += total;

            QM::QMSocketMessage* record = QM::QMSocketMessage::getMessage();
            check(record != nullptr);
            check(record->setMessage(frame.head, frame.body, frame.bodySize));
            check(record->bodySize == static_cast<std::int32_t>(frame.bodySize));
            QM::QMSocketMessage::releaseMessage(record);
        }
        check(cutter.buffered() == offset - consumed || chunked.broken);
    }

    const Outcome whole = walk(stream, streamSize);
    check(chunked.broken == whole.broken);
    check(chunked.messages == whole.messages);
    if (chunked.broken) {
        // The owner ends the connection; a cleared cutter starts afresh.
        cutter.clear();
        check(cutter.buffered() == 0);
    }
    return 0;
}
