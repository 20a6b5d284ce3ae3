#pragma once
// LogCapture: collects the framework log's lines while it lives (and keeps them off standard error), so a test can
// check what was logged — and that no secret was.
//
// Thread safety: lines may arrive from any thread (socket readers log); lines() and contains() copy under a lock.

#include "base/QMLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace velmora::test {

class LogCapture
{
public:
    LogCapture()
    {
        QM::QMLog::setSink([this](QM::QMLog::Level, const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { QM::QMLog::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // Whether some line contains `text`.
    bool contains(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace velmora::test
