/*
 * Frames one outgoing message, header then body, in a fixed buffer, and finds the check codes that
 * apply to the caller. The two accessors look up the current client context on each call and fall
 * back to the process-wide atomics when there is none. build() consults neither: the caller passes
 * the code in.
 */
#include "network/QMSocketProtocolData.h"

#include "engine/ClientContext.h"

#include <cstring>

namespace QM {

std::atomic<std::int32_t> QMSocketProtocolData::PlatformCheckCode{QMSocketProtocolData::kNoCheckCode};
std::atomic<std::int32_t> QMSocketProtocolData::GameCheckCode{QMSocketProtocolData::kNoCheckCode};

namespace {

// A client context's two codes.
struct ClientCheckCodes
{
    std::atomic<std::int32_t> platform{QMSocketProtocolData::kNoCheckCode};
    std::atomic<std::int32_t> game{QMSocketProtocolData::kNoCheckCode};
};

ClientCheckCodes& clientCodes(engine::ClientContext& client)
{
    // The context gets both the maker and the deleter, so a client's codes start at -1
    // independently of other clients.
    return client.instance<ClientCheckCodes>([] { return new ClientCheckCodes(); },
                                             [](ClientCheckCodes* codes) { delete codes; });
}

} // namespace

std::atomic<std::int32_t>& QMSocketProtocolData::platformCheckCode()
{
    engine::ClientContext* client = engine::ClientContext::current();
    return client != nullptr ? clientCodes(*client).platform : PlatformCheckCode;
}

std::atomic<std::int32_t>& QMSocketProtocolData::gameCheckCode()
{
    engine::ClientContext* client = engine::ClientContext::current();
    return client != nullptr ? clientCodes(*client).game : GameCheckCode;
}

bool QMSocketProtocolData::build(std::uint32_t mainId, std::uint32_t assistantId, std::int32_t checkCode,
                                 const void* body, std::size_t length)
{
    // Reset first, so a refused build on a reused object leaves size 0, not the previous message's
    // size.
    dataSize = 0;
    if (checkCode == kNoCheckCode) {
        return false;
    }
    if (length > NetLimits::kMaxSendBodyBytes || (length > 0 && body == nullptr)) {
        return false;
    }
    // The total counts the header too: a 12-byte body gives 32, an empty one 20.
    head.uTotalSize = static_cast<std::uint32_t>(length + NetLimits::kHeadBytes);
    head.bMainID = mainId;
    head.bAssistantID = assistantId;
    head.bHandleCode = 0;
    head.bCheckCode = static_cast<std::uint32_t>(checkCode); // the code's bits as they are
    head.write(data);
    if (length > 0) {
        std::memcpy(data + NetLimits::kHeadBytes, body, length);
    }
    dataSize = static_cast<std::int32_t>(head.uTotalSize);
    return true;
}

} // namespace QM
