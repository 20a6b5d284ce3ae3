#pragma once
// The message ids that several layers share, and the connection-level record every server sends.
//
// Main id 1 is spoken by the platform server and every room server alike: 1 is the probe (the reader answers it and
// never queues it), 2 the heartbeat and its answer (on the platform connection), any other assistant id the connect
// message that carries the seed of the connection's check code (a room server may send it as 1/2). Main id 180 is the
// room server's family of game messages: the reader drops it under the background rule, the room session hands it to
// the table logic, the card game fills it with its own records. The platform, room and game headers name these ids
// through the constants below, so that a change is made once.
//
// Thread safety: constants and a plain record.

#include <cstddef>
#include <cstdint>

namespace QM {

namespace NetMsg {
inline constexpr std::uint32_t kMainConnect = 1;      // connection-level messages of every server
inline constexpr std::uint32_t kAssProbe = 1;         // 1/1: probe, and the client's answer to it (no body)
inline constexpr std::uint32_t kAssHeartBeat = 2;     // 1/2: heartbeat, and the server's answer to it (no body)
inline constexpr std::uint32_t kMainGameNotify = 180; // the game's own messages on a room connection
inline constexpr std::uint32_t kMainGameFrame = 150;  // the room server's game frame
inline constexpr std::uint32_t kAssGameInfo = 1;      // 150/1: game info (request and answer)
inline constexpr std::uint32_t kAssGameStation = 2;   // 150/2: the game's own state record, on (re)entry
} // namespace NetMsg

#pragma pack(push, 1)

// Connect message, main 1 / an assistant id other than the probe's (server -> client), 8 bytes. The server speaks
// first; the session derives its check code from the seed and sends nothing before.
struct tagNetConnectMessage
{
    std::uint32_t reserved0; // not read
    std::uint32_t seed;      // seed of the connection's check code
};
static_assert(sizeof(tagNetConnectMessage) == 8);
static_assert(offsetof(tagNetConnectMessage, seed) == 4);

#pragma pack(pop)

} // namespace QM
