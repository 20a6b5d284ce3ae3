#pragma once
// Every size, count and time limit of the reference servers that is not a setting, with its unit. The settings
// (ports, pacing, time-outs, rounds) are in ServerConfig.h; the wire limits of the client are in
// network/QMNetLimits.h and are used from there.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace velmora::server::limits {

// ---- Connections ---------------------------------------------------------------------------------------------------
// Bytes asked for by each read of a client connection.
inline constexpr std::size_t kReadChunkBytes = 8192;
// The kernel's send buffer of a client connection (the kernel doubles it for its own bookkeeping): enough for a burst
// of table messages, and a bound on what a peer that reads nothing holds in the kernel.
inline constexpr std::size_t kSocketSendBufferBytes = 128 * 1024;
// Capacity of a connection's send buffer that is kept after a write for the next one; a larger buffer (a burst) is
// given back. The limit on unsent output is the setting "send_queue_kib".
inline constexpr std::size_t kKeptSendBufferBytes = 4 * 1024;
// Refused messages (unknown ids, wrong sizes, wrong check codes, refused moves) a connection may send within one
// refusal window; one more and the connection is closed as a flood.
inline constexpr int kMaxRefusalsPerWindow = 64;
inline constexpr std::chrono::milliseconds kRefusalWindow{10000};
// Distinct refusal reasons a connection logs (each once); later new reasons are counted but not logged.
inline constexpr std::size_t kMaxLoggedRefusals = 32;
// Files the process keeps for itself beside its connections (database, logs, the web API's sockets, libraries):
// the setting "max_connections" is lowered to the open-file limit less this.
inline constexpr int kReservedFiles = 128;
// The accept loop's pause after a failed accept (no file left, no memory): it doubles from the first to the last.
inline constexpr std::chrono::milliseconds kAcceptRetryFirst{50};
inline constexpr std::chrono::milliseconds kAcceptRetryLast{1000};

// ---- Platform and rooms --------------------------------------------------------------------------------------------
// User records in one 101/1 packet: 5 x 767 = 3835 bytes, the most that fits the client's 4096-byte body.
inline constexpr std::size_t kUsersPerPacket = 5;
// Room records in one 101/3 packet after its 8-byte head: 17 x 239 + 8 = 4071 bytes.
inline constexpr std::size_t kRoomsPerPacket = 17;
// Game name records in one 101/2 packet: 28 x 146 = 4088 bytes.
inline constexpr std::size_t kNamesPerPacket = 28;
// Desks of one room server: the desk byte of the protocol, 255 meaning none.
inline constexpr int kMaxDesks = 255;
// Private-room servers one process may run (each with up to kMaxDesks private rooms at once, on its own port).
inline constexpr int kMaxPrivateServers = 8;
// Users one room server admits, per desk (four players and room to stand around).
inline constexpr int kUsersPerDesk = 8;
// Bytes of a chat text the server relays, terminator included (the record's text field).
inline constexpr std::size_t kChatTextBytes = 501;
// Bytes of a voice identifier the server relays, terminator included (CMD_GameVoice's field).
inline constexpr std::size_t kVoiceIdBytes = 256;

// ---- Accounts ------------------------------------------------------------------------------------------------------
// Bytes of the lower-case hex MD5 digest in which passwords arrive.
inline constexpr std::size_t kDigestHexBytes = 32;
// Bytes of an account name in UTF-8 (the GBK field holds 63 bytes and a terminator).
inline constexpr std::size_t kMaxNameBytes = 96;
// Bytes of a PBKDF2-HMAC-SHA-256 verifier of an earlier version (still checked, and renewed at the next login).
inline constexpr std::size_t kVerifierBytes = 32;
// First user id handed out (ids below are never accounts; robots take ids from kFirstRobotUserId up).
inline constexpr std::int32_t kFirstUserId = 10000;
// Threads that check and make password verifiers, away from the servers' thread (PasswordWorker).
inline constexpr int kPasswordThreads = 2;
// Password jobs (login checks, new verifiers) one connection may have waiting or running: one login and one
// registration. An address may then have this many per connection it may hold (links_per_address); the workers take
// the addresses in turn, so a flood from one address delays another's login by about one job.
inline constexpr std::size_t kPasswordJobsPerConnection = 2;
inline constexpr std::int32_t kFirstRobotUserId = 2000000000;

// Bytes of an ordinary room's password in the settings: the client's room password field.
inline constexpr std::size_t kMaxRoomPasswordBytes = 60;

// ---- Private rooms -------------------------------------------------------------------------------------------------
// Room numbers are six decimal digits.
inline constexpr std::uint32_t kMinRoomNumber = 100000;
inline constexpr std::uint32_t kMaxRoomNumber = 999999;

// ---- Web API -------------------------------------------------------------------------------------------------------
// Bytes of a request body the web API reads; longer bodies are refused.
inline constexpr std::size_t kMaxWebBodyBytes = 64 * 1024;
// Bytes of the one request body that carries pictures: the promotion form's two identity-card photos of at most
// 4 MiB each, as Base64 text (4/3 of that) with the form's other fields.
inline constexpr std::size_t kMaxWebUploadBytes = 11 * 1024 * 1024;
// Random bytes of a web session token (sent as twice as many hex digits).
inline constexpr std::size_t kWebTokenBytes = 16;
// Bytes of a web request's line and headers; a longer head is refused (431).
inline constexpr std::size_t kMaxWebHeaderBytes = 8 * 1024;

} // namespace velmora::server::limits
