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

QMSocketMessage* QMSocketMessage::getMessage()
{
    void* block = messagePool().get();
    if (block == nullptr) {
        return nullptr;
    }
    // Every block in the pool is zero from its header to its key: a fresh block is zero-filled by the pool and
    // releaseMessage() clears what a record used. So making the record touches no body bytes (4 KiB per message).
    auto* record = static_cast<QMSocketMessage*>(block);
    return std::launder(record);
}

void QMSocketMessage::releaseMessage(QMSocketMessage* record)
{
    if (record == nullptr) {
        return;
    }
    std::size_t used = record->bodySize > 0 ? static_cast<std::size_t>(record->bodySize) : 0;
    if (used > sizeof record->body) {
        used = sizeof record->body;
    }
    std::memset(record->body, 0, used);
    record->messageHead = tagNetMessageHead{};
    record->bodySize = 0;
    record->status = SocketStatus_None;
    std::memset(record->selectorKey, 0, sizeof record->selectorKey);
    messagePool().release(record);
}

bool QMSocketMessage::setMessage(const tagNetMessageHead& head, const void* bodyBytes, std::size_t length)
{
    if (length > sizeof body || (length > 0 && bodyBytes == nullptr)) {
        return false;
    }
    messageHead = head;
    // Bytes of an earlier, longer body (a record reused through setMessage) must not show after the new one.
    const std::size_t previous = bodySize > 0 ? static_cast<std::size_t>(bodySize) : 0;
    if (length > 0) {
        std::memcpy(body, bodyBytes, length);
    }
    if (previous > length) {
        std::memset(body + length, 0, (previous < sizeof body ? previous : sizeof body) - length);
    }
    bodySize = static_cast<std::int32_t>(length);
    formatSelectorKey(head.bMainID, head.bAssistantID, selectorKey);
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
