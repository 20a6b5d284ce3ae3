#pragma once
// Every size, count and time limit of the network core, with its unit. Change a limit here and nowhere else.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace QM::NetLimits {

// ---- Wire framing ------------------------------------------------------------------------------------------------
// Bytes of the fixed message header (five little-endian u32 fields).
inline constexpr std::size_t kHeadBytes = 20;
// Bytes of the largest received body a record can hold.
inline constexpr std::size_t kMaxRecvBodyBytes = 4096;
// Bytes of the largest received message (header + body): a header announcing more takes the lost-connection path.
inline constexpr std::size_t kMaxRecvMessageBytes = kHeadBytes + kMaxRecvBodyBytes; // 4116
// Bytes of the largest outgoing message, header included.
inline constexpr std::size_t kSendBufferBytes = 10240;
// Bytes of the largest outgoing body.
inline constexpr std::size_t kMaxSendBodyBytes = kSendBufferBytes - kHeadBytes; // 10220
// Bytes of a selector key "%u_%u" including the terminator ("4294967295_4294967295" is 21 characters).
inline constexpr std::size_t kSelectorKeyBytes = 24;

// ---- Transport ---------------------------------------------------------------------------------------------------
// Bytes asked for by each read of the reader thread.
inline constexpr std::size_t kReadBufferBytes = 16400;
// Kernel receive buffer of a connection, bytes.
inline constexpr int kSocketRecvBufferBytes = 102400;
// Kernel send buffer of a connection, bytes.
inline constexpr int kSocketSendBufferBytes = 16400;
// How long a connect attempt may take before it counts as timed out.
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};
// Length of one wait for readable data (and of one slice of the connect wait): a stop request or a new chunk waits
// at most this long.
inline constexpr std::chrono::milliseconds kWaitLength{16};
// Idle waits in a row after which a silent connection is dropped (1000 x 16 ms: about 16 seconds of silence).
inline constexpr int kIdleWaits = 1000;
// Bytes of the reassembly buffer reserved up front: one full read plus the largest partial message left over from
// the previous read, so that in steady state the buffer never grows.
inline constexpr std::size_t kReassemblyReserveBytes = 2 * (kReadBufferBytes + kMaxRecvMessageBytes);

// ---- Record pool -------------------------------------------------------------------------------------------------
// Records made when the program starts.
inline constexpr std::size_t kPoolInitialBlocks = 32;
// Records that may exist at any time, across every connection.
inline constexpr std::size_t kPoolMaxBlocks = 1024;
// Records one connection has outstanding at most (queued, or being handed out on the UI thread and not yet given
// back). Beyond it the reader stops cutting until the UI thread has given some back (TCP then holds the server
// back), so a burst or a slow frame never exhausts the pool that both connections share (2 x 448 of 1024).
inline constexpr std::size_t kQueueHighWaterRecords = 448;
// Records the reader takes from the pool and queues at once, and the UI thread gives back at once.
inline constexpr std::size_t kRecordBatch = 64;

} // namespace QM::NetLimits
