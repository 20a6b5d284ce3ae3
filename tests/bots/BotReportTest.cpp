/*
 * Checks the two output forms of BotReport, JSON lines for programs and plain text for people, by
 * capturing what it writes in memory. ReportLines opens the memory stream and hands it to the
 * report, the test calls report methods, and lines() then flushes and splits the text. In JSON
 * mode each captured line goes through parse() before its keys are compared, while the readable
 * form is compared whole.
 */
#include "bots/BotReport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using velmora::bot::BotReport;

// The lines a report wrote into a memory stream.
class ReportLines
{
public:
    // The members below must stay in this order: buffer_ and size_ get their initial values before
    // open_memstream takes their addresses, and stream_ is set before the report receives it.
    explicit ReportLines(bool json) : stream_(open_memstream(&buffer_, &size_)), report(json, stream_) {}
    ~ReportLines()
    {
        // Closing comes first because fclose may still flush into the buffer and update buffer_;
        // the memory then belongs to the caller and needs free.
        std::fclose(stream_);
        std::free(buffer_);
    }
    // A copy would close the same stream and free the same buffer a second time.
    ReportLines(const ReportLines&) = delete;
    ReportLines& operator=(const ReportLines&) = delete;

    std::vector<std::string> lines()
    {
        // buffer_ and size_ are only brought up to date by a flush or a close. Text after the last
        // newline is left out, and a repeated call returns all lines from the start again.
        std::fflush(stream_);
        std::vector<std::string> out;
        std::string line;
        for (std::size_t i = 0; i < size_; ++i) {
            if (buffer_[i] == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += buffer_[i];
            }
        }
        return out;
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;

public:
    BotReport report;
};

rapidjson::Document parse(const std::string& line)
{
    rapidjson::Document d;
    d.Parse(line.c_str());
    // Non-fatal checks, since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(d.HasParseError()) << line;
    EXPECT_TRUE(d.IsObject()) << line;
    return d;
}

TEST(BotReport, WritesEachEventAsOneJsonObjectWithItsKeys)
{
    ReportLines out(true);
    out.report.connected();
    out.report.login(true, "登录成功", 1001);
    out.report.roomLogin(false, "帐号正在使用");
    out.report.privateRoom(12345);
    out.report.seated(3, 1);
    out.report.roundEnd(2, 4, 0, {-3, 0, 5, -2});
    out.report.finished({10, -4, -3, -3});
    out.report.moves(2, {120, 95});
    const auto lines = out.lines();
    // Fatal, because the checks below index up to lines[7].
    ASSERT_EQ(lines.size(), 8u);

    EXPECT_STREQ(parse(lines[0])["event"].GetString(), "connected");
    auto login = parse(lines[1]);
    EXPECT_STREQ(login["event"].GetString(), "login");
    EXPECT_TRUE(login["ok"].GetBool());
    EXPECT_STREQ(login["message"].GetString(), "登录成功");
    EXPECT_EQ(login["user_id"].GetInt(), 1001);
    auto room = parse(lines[2]);
    EXPECT_FALSE(room["ok"].GetBool());
    EXPECT_STREQ(room["message"].GetString(), "帐号正在使用");
    EXPECT_EQ(parse(lines[3])["number"].GetInt(), 12345);
    auto seated = parse(lines[4]);
    EXPECT_EQ(seated["desk"].GetInt(), 3);
    EXPECT_EQ(seated["seat"].GetInt(), 1);
    auto round = parse(lines[5]);
    EXPECT_STREQ(round["event"].GetString(), "round_end");
    EXPECT_EQ(round["round"].GetInt(), 2);
    EXPECT_EQ(round["win_seat"].GetInt(), 4);
    EXPECT_EQ(round["hu_type"].GetInt(), 0);
    ASSERT_EQ(round["scores"].Size(), 4u);
    EXPECT_EQ(round["scores"][2].GetInt64(), 5);
    auto finished = parse(lines[6]);
    ASSERT_EQ(finished["totals"].Size(), 4u);
    EXPECT_EQ(finished["totals"][0].GetInt64(), 10);
    auto moves = parse(lines[7]);
    ASSERT_EQ(moves["latency_us"].Size(), 2u);
    EXPECT_EQ(moves["latency_us"][1].GetInt64(), 95);
}

TEST(BotReport, AnyTextFromAServerStaysValidJson)
{
    ReportLines out(true);
    // Quotes, a backslash, control bytes, a broken UTF-8 sequence, an overlong form and a surrogate.
    const std::string hostile = std::string("a\"b\\c\n\x01\x7f") + "\xE5\x9D" + "\xC0\xAF" + "\xED\xA0\x80" + "末";
    out.report.error(hostile);
    const auto lines = out.lines();
    ASSERT_EQ(lines.size(), 1u);
    auto error = parse(lines[0]);
    EXPECT_STREQ(error["event"].GetString(), "error");
    const std::string message = error["message"].GetString();
    // Seven bytes: a, quote, b, backslash, c, newline and 0x01, all unchanged after the JSON round
    // trip.
    EXPECT_EQ(message.substr(0, 7), std::string("a\"b\\c\n\x01"));
    EXPECT_NE(message.find("\xEF\xBF\xBD"), std::string::npos) << "invalid bytes become U+FFFD";
    // This character takes three bytes in UTF-8, so valid text after the broken bytes must
    // survive.
    EXPECT_EQ(message.substr(message.size() - 3), "末");
}

TEST(BotReport, ReadableLinesNameSeatsScoresAndTheHuType)
{
    ReportLines out(false);
    out.report.privateRoom(42);
    out.report.roundEnd(1, 2, 0x1000, {-6, -6, 33, -21});
    out.report.roundEnd(2, 4, 0, {0, 0, 0, 0});
    out.report.moves(1, {1, 2}); // not for people
    out.report.finished({27, -27, 0, 0});
    // Five calls give four lines, as moves() writes nothing here. Room 42 is padded to six digits,
    // winner seat 4 reads as no winner, and only scores above zero get a plus sign.
    EXPECT_EQ(out.lines(),
              (std::vector<std::string>{"private room: 000042", "round 1: seat 2 won (中庄胡), scores -6 -6 +33 -21",
                                        "round 2: no winner, scores 0 0 0 0", "finished: totals +27 -27 0 0"}));
}

} // namespace
