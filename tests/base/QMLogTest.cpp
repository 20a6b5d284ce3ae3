/*
 * Checks the logger's formatting, level filter, line cutting and behaviour under several threads.
 * Most tests use a fixture whose sink collects the lines in memory; one runs without a sink and
 * captures standard error instead. The sink and the minimum level are static state of the logger,
 * so they have to be put back after a test.
 */
#include "base/QMLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using QM::QMLog;

class QMLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink takes no lock of its own, so the test with many threads relies on the logger to
        // call it for one line at a time.
        QMLog::setSink([this](QMLog::Level level, const std::string& line) { lines_.emplace_back(level, line); });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, which is destroyed after the test; left
        // installed, it would write to a dead object.
        QMLog::setSink({});
        QMLog::setMinimumLevel(QMLog::Debug);
    }
    std::vector<std::pair<QMLog::Level, std::string>> lines_;
};

TEST_F(QMLogTest, EachLevelFormatsAndEndsWithALineFeed)
{
    QMLog::logDebug("ret = %d >> %d", -2, 1);
    QMLog::logInfo("%s", "info");
    QMLog::logWarning("w");
    QMLog::logError("e%u", 7u);
    QMLog::logFile("never written %d", 1);
    // Five calls but four lines, as logFile must not reach the sink.
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_[0], std::make_pair(QMLog::Debug, std::string("ret = -2 >> 1\n")));
    EXPECT_EQ(lines_[1].first, QMLog::Info);
    EXPECT_EQ(lines_[2].first, QMLog::Warning);
    EXPECT_EQ(lines_[3], std::make_pair(QMLog::Error, std::string("e7\n")));
}

TEST(QMLogDesktop, WritesToStandardErrorWithItsLevelWhenNoSinkIsInstalled)
{
    QMLog::setSink({});
    ::testing::internal::CaptureStderr();
    QMLog::logError("connect network error: %s", "Connection refused");
    QMLog::logDebug("d%d", 1);
    QMLog::logFile("never written");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[qm] error connect network error: Connection refused\n[qm] debug d1\n");
}

TEST_F(QMLogTest, LongLinesAreCutToTheBuffer)
{
    std::string huge(40000, 'x');
    QMLog::logInfo("%s", huge.c_str());
    ASSERT_EQ(lines_.size(), 1u);
    // The text is cut to kLineBuffer - 1 characters and the line feed is added after the cut, so a
    // cut line still ends properly.
    EXPECT_EQ(lines_[0].second.size(), static_cast<std::size_t>(QMLog::kLineBuffer - 1) + 1);
}

TEST_F(QMLogTest, MinimumLevelFiltersLowerLevels)
{
    QMLog::setMinimumLevel(QMLog::Warning);
    QMLog::logDebug("d");
    QMLog::logInfo("i");
    QMLog::logError("e");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].second, "e\n");
}

TEST_F(QMLogTest, LinesFromManyThreadsArriveWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                QMLog::logInfo("thread %d line %d", t, i);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // 4 threads of 200 lines each; a smaller count would mean lost lines. The vector is read after
    // the joins, when nothing writes to it any more.
    ASSERT_EQ(lines_.size(), 800u);
    for (const auto& [level, line] : lines_) {
        EXPECT_EQ(line.rfind("thread ", 0), 0u);
        EXPECT_EQ(line.back(), '\n');
    }
}

} // namespace
