#pragma once
// Limits of the engine's services (HTTP client, downloader, storage, audio), in one place, each with its unit.
//
// The web API answers with small JSON documents and head or prize pictures; the only large transfer is the client
// package of a version update. The figures below leave room for those and bound everything else.

#include <cstddef>
#include <cstdint>

namespace engine::limits {

// HTTP client ---------------------------------------------------------------------------------------------------------

// Transfers that run at the same time on the HTTP worker; later ones wait in its queue (transfers).
inline constexpr int kHttpConcurrentTransfers = 8;
// Transfers accepted but not yet finished, queued and running together; a request beyond this fails at once
// (transfers).
inline constexpr std::size_t kHttpMaxInFlight = 256;
// Time allowed to establish a connection, name resolution included (seconds).
inline constexpr double kHttpConnectTimeout = 10.0;
// Time allowed for a whole request and its answer (seconds).
inline constexpr double kHttpRequestTimeout = 30.0;
// Largest answer body a request keeps in memory (bytes). Prize and head pictures are far below it.
inline constexpr std::size_t kHttpMaxBodyBytes = 16u * 1024u * 1024u;
// Redirections followed before a request fails (redirections).
inline constexpr long kHttpMaxRedirects = 5;
// Longest wait of the worker for socket activity when nothing wakes it (milliseconds).
inline constexpr int kHttpWorkerPollMs = 1000;

// Downloader ----------------------------------------------------------------------------------------------------------

// Largest file a download writes (bytes); a client package is well below it.
inline constexpr std::uint64_t kDownloadMaxBytes = 1024ull * 1024ull * 1024ull;
// A download fails when it moves fewer than kDownloadLowSpeedBytes bytes per second for kDownloadLowSpeedSeconds
// seconds. Downloads have no overall time-out: a large package on a slow line may take long, but a stalled one ends.
inline constexpr long kDownloadLowSpeedBytes = 1;
inline constexpr long kDownloadLowSpeedSeconds = 60;

// Storage -------------------------------------------------------------------------------------------------------------

// Largest user-default or protected-storage file that is read back (bytes); a bigger file is treated as damaged.
inline constexpr std::size_t kStoreMaxFileBytes = 1024u * 1024u;

// Audio ---------------------------------------------------------------------------------------------------------------

// Distinct sound names whose absence is reported; later missing names are skipped without a line (names).
inline constexpr std::size_t kAudioMaxReportedMissing = 1024;
// Effects the SDL mixer can play at the same time (channels).
inline constexpr int kAudioMixerChannels = 16;

} // namespace engine::limits
