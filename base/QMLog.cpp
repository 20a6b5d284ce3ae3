/*
 * Formats printf-style messages and hands each finished line to one output: the installed sink, or
 * else the Android log or standard error. The four level functions go through write(), which
 * filters and formats before it takes the lock. setSink() takes the same lock, so a sink is not
 * replaced while it runs.
 */
#include "base/QMLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace QM {

namespace {

// Created on the first call, so logging from another file's static initializer finds it
// constructed.
std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

QMLog::Sink& logSink()
{
    static QMLog::Sink sink;
    return sink;
}

std::atomic<int> minimumLevel{QMLog::Debug};

const char* levelName(QMLog::Level level)
{
    switch (level) {
    case QMLog::Debug:
        return "debug";
    case QMLog::Info:
        return "info";
    case QMLog::Warning:
        return "warning";
    case QMLog::Error:
        return "error";
    }
    return "?";
}

void write(QMLog::Level level, const char* format, va_list args)
{
    // With the minimum at Warning (2), Info (1) stops here, before the cost of formatting.
    if (static_cast<int>(level) < minimumLevel.load(std::memory_order_relaxed)) {
        return;
    }
    char buffer[QMLog::kLineBuffer];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) {
        return;
    }
    // Longer text was cut to 16,380 bytes plus the terminator; adding the line feed afterwards
    // keeps it on cut lines too.
    std::string line(buffer);
    line += '\n';

    std::lock_guard lock(logMutex());
    if (logSink()) {
        logSink()(level, line);
        return;
    }
#ifdef __ANDROID__
    // Indexed by level, so the order must follow the enum values 0 to 3.
    static const int priorities[] = {ANDROID_LOG_DEBUG, ANDROID_LOG_INFO, ANDROID_LOG_WARN, ANDROID_LOG_ERROR};
    __android_log_write(priorities[level], "qm", line.c_str());
#else
    std::fprintf(stderr, "[qm] %s %s", levelName(level), line.c_str());
#endif
}

} // namespace

// A macro because va_start must run in the variadic function itself, whose last named parameter
// must be called format.
#define QM_LOG_BODY(level)                                                                                             \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    write(level, format, args);                                                                                        \
    va_end(args)

void QMLog::logDebug(const char* format, ...)
{
    QM_LOG_BODY(Debug);
}

void QMLog::logInfo(const char* format, ...)
{
    QM_LOG_BODY(Info);
}

void QMLog::logWarning(const char* format, ...)
{
    QM_LOG_BODY(Warning);
}

void QMLog::logError(const char* format, ...)
{
    QM_LOG_BODY(Error);
}

void QMLog::logFile(const char*, ...) {}

void QMLog::setMinimumLevel(Level level)
{
    minimumLevel.store(level, std::memory_order_relaxed);
}

void QMLog::setSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

} // namespace QM
