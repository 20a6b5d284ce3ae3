#pragma once
// The framework log: four levels, printf-style formats.
//
// Desktop: each line goes to standard error as "[qm] <level> <text>". Android: to the system log with the tag "qm"
// at the matching priority. A line is cut at 16,381 characters and ends with a line feed.
//
// Never pass a password, a password digest, the handshake key, a client token or any other secret to these functions:
// the log is read by people and kept by the system.
//
// Thread safety: safe from any thread (the socket readers log too). A sink installed for tests receives every line
// instead of standard error.

#include <functional>
#include <string>

namespace QM {

class QMLog
{
public:
    enum Level
    {
        Debug = 0,
        Info = 1,
        Warning = 2,
        Error = 3
    };

    static void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Kept for callers that log to a file on other platforms; writes nothing.
    static void logFile(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Lines at a level below this one are not written (default Debug: everything).
    static void setMinimumLevel(Level level);

    // Replaces the output (tests capture lines with it); an empty sink restores standard error. The sink receives the
    // level and the line with its final line feed, and is called with the log's lock held: it must not log.
    using Sink = std::function<void(Level level, const std::string& line)>;
    static void setSink(Sink sink);

    // Buffer size of one line, terminator included.
    static constexpr int kLineBuffer = 16381;
};

} // namespace QM
