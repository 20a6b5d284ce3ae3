#pragma once
// Helpers shared by the network suites: a copy of a dispatched record, and a bounded wait on another thread's work.

#include "network/QMSocketMessage.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test::net {

// What a test keeps of a record (the record itself is valid only during its call).
struct Seen
{
    QM::emSocketStatus status = QM::SocketStatus_None;
    std::uint32_t mainId = 0;
    std::uint32_t assistantId = 0;
    std::uint32_t handleCode = 0;
    std::int32_t bodySize = 0;
    std::vector<std::uint8_t> body;
    std::string key;

    static Seen of(const QM::QMSocketMessage* m)
    {
        Seen s;
        s.status = m->status;
        s.mainId = m->messageHead.bMainID;
        s.assistantId = m->messageHead.bAssistantID;
        s.handleCode = m->messageHead.bHandleCode;
        s.bodySize = m->bodySize;
        s.body.assign(m->body, m->body + (m->bodySize > 0 ? m->bodySize : 0));
        s.key = m->selectorKey;
        return s;
    }
};

// Waits (yielding, never on frames) until `condition()` holds or `timeout` passes; returns whether it held. Used for
// what another thread does: a reader queuing a record, a reader ending.
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

inline std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t seed = 1)
{
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    return b;
}

} // namespace velmora::test::net
