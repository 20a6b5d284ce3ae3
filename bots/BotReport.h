#pragma once
// BotReport: what velmora-bot tells the world, as JSON lines or as readable lines on standard output.
//
// JSON mode: one object per line with an "event" key, flushed at once so that a script reading a pipe sees each
// event as it happens:
//   {"event":"connected"}
//   {"event":"login","ok":true,"message":"登录成功","user_id":1001}
//   {"event":"room_login","ok":true,"message":"连接成功"}
//   {"event":"private_room","number":123456}
//   {"event":"seated","desk":0,"seat":2}
//   {"event":"round_end","round":1,"win_seat":2,"hu_type":4096,"scores":[-6,-6,33,-21]}
//   {"event":"finished","totals":[10,-4,-3,-3]}
//   {"event":"error","message":"..."}
//   {"event":"station","station":21}   (the game state the table got on entry; 20 or 21: restored mid-round)
//   {"event":"moves","round":1,"latency_us":[812,640,...]}   (for the load run: one per round, see below)
// Seats are the server's logic seats; win_seat 4 means no winner. Texts are UTF-8; a byte sequence that is not
// UTF-8 is written as U+FFFD, so every line is valid JSON. "moves" lists, for each move the bot sent in the round,
// the microseconds until the next table message arrived.
//
// Readable mode: one short English line per event, the client's texts as they are. "moves" is not written. Errors
// go to standard error in both modes ("velmora-bot: <message>"), in JSON mode also as the "error" event.
//
// Nothing here ever receives a password or a digest.
//
// The load driver's clients in one process (LoadSwarm) report through a subclass that counts the events instead.
//
// Thread safety: UI thread only (the bot's one thread).

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bot {

class BotReport
{
public:
    // `out` must stay open while the report is used (standard output in the program).
    BotReport(bool json, std::FILE* out) : json_(json), out_(out) {}
    virtual ~BotReport() = default;
    BotReport(const BotReport&) = delete;
    BotReport& operator=(const BotReport&) = delete;

    virtual void connected();
    virtual void login(bool ok, const std::string& message, std::int32_t userId);
    virtual void roomLogin(bool ok, const std::string& message);
    virtual void privateRoom(int number);
    virtual void seated(int desk, int seat);
    virtual void roundEnd(int round, int winSeat, std::int32_t huType, const std::array<std::int64_t, 4>& scores);
    virtual void finished(const std::array<std::int64_t, 4>& totals);
    virtual void error(const std::string& message);
    virtual void moves(int round, const std::vector<std::int64_t>& latencyMicros);
    virtual void station(int station);

    bool json() const { return json_; }

    // `text` as the inside of a JSON string: quotes, backslashes and control characters escaped, invalid UTF-8
    // replaced by U+FFFD.
    static std::string jsonEscape(std::string_view text);

private:
    void write(const std::string& line);

    bool json_;
    std::FILE* out_;
};

} // namespace velmora::bot
