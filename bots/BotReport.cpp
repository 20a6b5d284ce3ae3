/*
 * Reports the progress of a run as one line per event, either as a JSON object or as a plain
 * sentence, chosen by json_. The event methods build their line and hand it to write, which ends
 * and flushes it on out_. Message texts pass through jsonEscape before they enter a JSON line,
 * while numbers and score lists are formatted directly. The two forms do not cover the same
 * events: move times appear only in JSON, and most station changes have no plain text. Errors also
 * go to standard error.
 */
#include "bots/BotReport.h"

#include "games/quillmar/CardDefine.h"

#include <cstdio>

namespace velmora::bot {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (1-4), or 0 when it is not one (overlong
// forms, surrogates and values above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text)
{
    // The text must not be empty. The loop in jsonEscape guarantees that.
    const auto b0 = static_cast<unsigned char>(text[0]);
    auto continuation = [&](std::size_t i) {
        // The bounds test comes first, so a sequence cut off at the end of the text counts as
        // malformed and nothing is read beyond it.
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
        return 1;
    }
    // The range starts at C2 because C0 and C1 could only begin overlong forms. They fall through
    // to the final 0, as does a continuation byte without a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const auto b1 = static_cast<unsigned char>(text[1]);
        // The second byte settles the special cases: E0 80 80 would be an overlong form, and ED A0
        // 80 would encode the surrogate U+D800.
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const auto b1 = static_cast<unsigned char>(text[1]);
        // F0 needs a second byte of at least 90 to avoid an overlong form. F4 needs one below 90,
        // since F4 90 80 80 would be U+110000.
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

std::string scoreList(const std::array<std::int64_t, 4>& values, bool json)
{
    std::string out = json ? "[" : "";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += json ? "," : " ";
        }
        // The plus sign is for the plain form only, as JSON numbers may not carry one. The scores
        // 5, -5, 0, 0 become "+5 -5 0 0" or "[5,-5,0,0]".
        if (!json && values[i] > 0) {
            out += "+";
        }
        out += std::to_string(values[i]);
    }
    return json ? out + "]" : out;
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

std::string BotReport::jsonEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            // Skips a single byte, so decoding can resume at the next valid character. The bytes
            // E2 82 41 give two replacement characters and then the letter A.
            text.remove_prefix(1);
            continue;
        }
        if (length == 1) {
            const char c = text[0];
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
            }
        } else {
            out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
    return out;
}

void BotReport::write(const std::string& line)
{
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    // Flushing after each line lets a program reading through a pipe see an event when it happens,
    // not when the buffer fills.
    std::fflush(out_);
}

void BotReport::connected()
{
    write(json_ ? R"({"event":"connected"})" : "connected to the platform server");
}

void BotReport::login(bool ok, const std::string& message, std::int32_t userId)
{
    if (json_) {
        write(R"({"event":"login","ok":)" + boolText(ok) + R"(,"message":")" + jsonEscape(message) + R"(","user_id":)" +
              std::to_string(userId) + "}");
    } else if (ok) {
        write("login: ok, user " + std::to_string(userId) + " (" + message + ")");
    } else {
        write("login: refused (" + message + ")");
    }
}

void BotReport::roomLogin(bool ok, const std::string& message)
{
    if (json_) {
        write(R"({"event":"room_login","ok":)" + boolText(ok) + R"(,"message":")" + jsonEscape(message) + R"("})");
    } else {
        write(std::string("room login: ") + (ok ? "ok" : "refused") + " (" + message + ")");
    }
}

void BotReport::privateRoom(int number)
{
    if (json_) {
        write(R"({"event":"private_room","number":)" + std::to_string(number) + "}");
    } else {
        char text[64];
        // Pads to six digits, so room 42 is shown as 000042, a form that --join accepts. The JSON
        // form keeps the bare number, because JSON allows no leading zeros.
        std::snprintf(text, sizeof text, "private room: %06d", number);
        write(text);
    }
}

void BotReport::seated(int desk, int seat)
{
    if (json_) {
        write(R"({"event":"seated","desk":)" + std::to_string(desk) + R"(,"seat":)" + std::to_string(seat) + "}");
    } else {
        write("seated: desk " + std::to_string(desk) + ", seat " + std::to_string(seat));
    }
}

void BotReport::roundEnd(int round, int winSeat, std::int32_t huType, const std::array<std::int64_t, 4>& scores)
{
    if (json_) {
        write(R"({"event":"round_end","round":)" + std::to_string(round) + R"(,"win_seat":)" + std::to_string(winSeat) +
              R"(,"hu_type":)" + std::to_string(huType) + R"(,"scores":)" + scoreList(scores, true) + "}");
        return;
    }
    std::string line = "round " + std::to_string(round) + ": ";
    // A seat that is not valid means the round had no winner, and the win type is then left out of
    // the sentence. The JSON form passes both values on as they are.
    if (Quillmar::IsValidSeat(winSeat)) {
        line += "seat " + std::to_string(winSeat) + " won (" + Quillmar::GetHuTypeName(huType) + ")";
    } else {
        line += "no winner";
    }
    write(line + ", scores " + scoreList(scores, false));
}

void BotReport::finished(const std::array<std::int64_t, 4>& totals)
{
    if (json_) {
        write(R"({"event":"finished","totals":)" + scoreList(totals, true) + "}");
    } else {
        write("finished: totals " + scoreList(totals, false));
    }
}

void BotReport::error(const std::string& message)
{
    // In plain mode nothing is written to out_ for an error, so the line on standard error is the
    // only one.
    if (json_) {
        write(R"({"event":"error","message":")" + jsonEscape(message) + R"("})");
    }
    // Always on standard error as well, where a person or a script's log looks for failures.
    std::fprintf(stderr, "velmora-bot: %s\n", message.c_str());
    std::fflush(stderr);
}

void BotReport::moves(int round, const std::vector<std::int64_t>& latencyMicros)
{
    if (!json_) {
        return;
    }
    // Round 2 with times 150 and 90 gives "round":2 and "latency_us":[150,90]. A round without
    // moves still gives a line, with an empty array.
    std::string line = R"({"event":"moves","round":)" + std::to_string(round) + R"(,"latency_us":[)";
    for (std::size_t i = 0; i < latencyMicros.size(); ++i) {
        line += (i > 0 ? "," : "") + std::to_string(latencyMicros[i]);
    }
    write(line + "]}");
}

void BotReport::station(int station)
{
    if (json_) {
        write(R"({"event":"station","station":)" + std::to_string(station) + "}");
    } else if (station == Quillmar::GS_SEND_CARD || station == Quillmar::GS_PLAYING) {
        write("table restored in the middle of a round (station " + std::to_string(station) + ")");
    }
}

} // namespace velmora::bot
