#include "network/QMSocketMessage.h"

#include <charconv>
#include <cstring>
#include <new>

namespace QM {

QMMemPool& messagePool()
{
    static QMMemPool* pool =
        new QMMemPool(sizeof(QMSocketMessage), NetLimits::kPoolInitialBlocks, NetLimits::kPoolMaxBlocks);
    return *pool;
}

// Built while the program starts (dynamic initialisation), through messagePool() so that any earlier user sees the
// same pool.
QMMemPool& gMemPool = messagePool();

namespace {

// A pool block as a record. A fresh block is zero-filled by the pool, which is an empty record (dirtyBytes_ 0); a
// reused block holds the record that was released into it.
QMSocketMessage* asRecord(void* block)
{
    return std::launder(static_cast<QMSocketMessage*>(block));
}

// Batches go through a small array of untyped pointers (a QMSocketMessage** is no void**): one pool lock per 64.
constexpr std::size_t kBatchStep = 64;

template <class Each>
std::size_t takeBatch(QMSocketMessage** out, std::size_t count, Each&& each)
{
    std::size_t got = 0;
    while (got < count) {
        void* blocks[kBatchStep];
        const std::size_t want = count - got < kBatchStep ? count - got : kBatchStep;
        const std::size_t n = messagePool().get(blocks, want);
        for (std::size_t i = 0; i < n; ++i) {
            out[got] = asRecord(blocks[i]);
            each(out[got]);
            ++got;
        }
        if (n < want) {
            break;
        }
    }
    return got;
}

} // namespace

void QMSocketMessage::raisePoolMaximum(std::size_t blocks)
{
    messagePool().raiseMaximum(blocks);
}

void QMSocketMessage::makeEmpty()
{
    messageHead = tagNetMessageHead{};
    bodySize = 0;
    status = SocketStatus_None;
    std::memset(selectorKey, 0, sizeof selectorKey);
    std::memset(body, 0, dirtyBytes_);
    dirtyBytes_ = 0;
}

QMSocketMessage* QMSocketMessage::getMessage()
{
    void* block = messagePool().get();
    if (block == nullptr) {
        return nullptr;
    }
    QMSocketMessage* record = asRecord(block);
    record->makeEmpty();
    return record;
}

void QMSocketMessage::releaseMessage(QMSocketMessage* record)
{
    // Not cleared here: the next taker clears what it needs (see dirtyBytes_), on its own thread.
    messagePool().release(record);
}

std::size_t QMSocketMessage::getMessages(QMSocketMessage** out, std::size_t count)
{
    return takeBatch(out, count, [](QMSocketMessage* r) { r->makeEmpty(); });
}

std::size_t QMSocketMessage::takeMessagesToFill(QMSocketMessage** out, std::size_t count)
{
    return takeBatch(out, count, [](QMSocketMessage*) {});
}

void QMSocketMessage::releaseMessages(QMSocketMessage* const* records, std::size_t count)
{
    for (std::size_t done = 0; done < count;) {
        void* blocks[kBatchStep];
        std::size_t n = 0;
        for (; n < kBatchStep && done < count; ++done) {
            if (records[done] != nullptr) {
                blocks[n++] = records[done];
            }
        }
        messagePool().release(blocks, n);
    }
}

bool QMSocketMessage::setMessage(const tagNetMessageHead& head, const void* bodyBytes, std::size_t length)
{
    char key[NetLimits::kSelectorKeyBytes];
    const std::size_t keyLength = formatSelectorKey(head.bMainID, head.bAssistantID, key);
    return setMessage(head, bodyBytes, length, key, keyLength);
}

bool QMSocketMessage::setMessage(const tagNetMessageHead& head, const void* bodyBytes, std::size_t length,
                                 const char* key, std::size_t keyLength)
{
    if (keyLength >= sizeof selectorKey) {
        return false;
    }
    if (length > sizeof body || (length > 0 && bodyBytes == nullptr)) {
        return false;
    }
    messageHead = head;
    if (length > 0) {
        std::memcpy(body, bodyBytes, length);
    }
    // Bytes of an earlier, longer body must not show after the new one.
    if (dirtyBytes_ > length) {
        std::memset(body + length, 0, dirtyBytes_ - length);
    }
    dirtyBytes_ = static_cast<std::uint16_t>(length);
    bodySize = static_cast<std::int32_t>(length);
    std::memcpy(selectorKey, key, keyLength);
    selectorKey[keyLength] = '\0';
    return true;
}

std::size_t QMSocketMessage::formatSelectorKey(std::uint32_t mainId, std::uint32_t assistantId,
                                               char (&out)[NetLimits::kSelectorKeyBytes])
{
    // "%u_%u" without the format machinery: this runs once per received message.
    char* p = out;
    char* const end = out + sizeof out - 1;
    p = std::to_chars(p, end, mainId).ptr;
    *p++ = '_';
    p = std::to_chars(p, end, assistantId).ptr;
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

} // namespace QM
