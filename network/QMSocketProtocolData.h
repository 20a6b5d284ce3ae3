#pragma once
// QMSocketProtocolData: the buffer in which one outgoing message is built, header first, then body, exactly as it
// goes on the wire; and the check codes of the platform and the room connection: the two process-wide ones, or in a
// client context (engine::ClientContext: several clients in one process) that client's own.
//
// A check code of -1 means that no connect message of that kind of connection has arrived yet. Until then nothing
// is built for that connection: the servers drop (and may count against us) anything sent before the handshake.
//
// Thread safety: a QMSocketProtocolData is a local of its sender (one thread). The check codes are atomic: the
// sessions write them on the UI thread, the readers read them to answer probes.

#include "network/QMNetLimits.h"
#include "network/tagNetMessageHead.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace QM {

class QMSocketProtocolData
{
public:
    // The "not yet set" value of a check code.
    static constexpr std::int32_t kNoCheckCode = -1;

    // Check code of the platform connection (set by the platform session from its connect message).
    static std::atomic<std::int32_t> PlatformCheckCode;
    // Check code of the room connection (set by the room session from its connect message).
    static std::atomic<std::int32_t> GameCheckCode;
    // The check codes of the current client: the two above, or the current client context's own. UI thread (a
    // connection takes the reference once, for its reader's probe answers).
    static std::atomic<std::int32_t>& platformCheckCode();
    static std::atomic<std::int32_t>& gameCheckCode();

    // Builds {body length + 20, main, assistant, 0, check code} followed by the body. Builds nothing (dataSize 0,
    // returns false) when the check code is -1 or the message would exceed 10240 bytes (a body over 10220 bytes).
    // `body` may be null when `length` is 0; it is read for exactly `length` bytes.
    bool build(std::uint32_t mainId, std::uint32_t assistantId, std::int32_t checkCode, const void* body,
               std::size_t length);

    tagNetMessageHead head{};                            // the header being built
    std::uint8_t data[NetLimits::kSendBufferBytes] = {}; // the message as it goes on the wire
    std::int32_t dataSize = 0;                           // bytes of data to send; 0 = nothing is sent
};

} // namespace QM
