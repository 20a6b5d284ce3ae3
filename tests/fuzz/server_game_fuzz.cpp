// The reference server's game engine driven by arbitrary moves, as a client could send them: any seat byte, any
// move kind, any card, flag and chi combinations, mixed with legal moves so that play gets past the deal. Besides
// the sanitizers' checks: a refused move returns no events, every card stays accounted for, every payment sums to
// zero, and the engine always waits for someone until the round ends.
//
// Input: 8 bytes of seed (the deal and the options), then 16-byte moves.

#include "server/game/Match.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace velmora::server::game;

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void CheckTable(const Round& r)
{
    for (int n : r.census()) {
        Require(n == kCopiesPerFace);
    }
    Require(r.over() || !r.waitingSeats().empty());
    Scores total{};
    for (Seat s = 0; s < kSeatCount; ++s) {
        total[s] = r.seatState(s).score;
    }
    Require(Scoring::sum(total) == 0);
}

Action Decode(const std::uint8_t* m)
{
    Action a;
    a.kind = static_cast<ActionKind>(m[1] % 8);
    a.card = m[2];
    a.flag = m[3];
    a.eatCount = m[4];
    for (std::size_t i = 0; i < a.eat.size(); ++i) {
        a.eat[i] = EatCombo{m[5 + 3 * i], m[6 + 3 * i], m[7 + 3 * i], m[14 - i]};
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) {
        return 0;
    }
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, sizeof seed);
    MatchOptions o;
    o.game.huMode = (seed & 1) != 0 ? HuMode::Forced : HuMode::Optional;
    o.game.bankerMode = (seed & 2) != 0 ? BankerMode::LianZhong : BankerMode::ZhongZhuangX2;
    o.rounds = 2;
    Match match(o, seed);
    match.startRound();
    for (std::size_t at = 8; at + 16 <= size; at += 16) {
        const std::uint8_t* m = data + at;
        if (!match.roundRunning()) {
            if (match.finished()) {
                break;
            }
            match.startRound();
            continue;
        }
        const Round& r = *match.round();
        const Seat seat = m[0] & 0x7F;
        Action a = Decode(m);
        if ((m[0] & 0x80) != 0) {
            // A legal move: pick one of the waiting seat's answers.
            const std::vector<Seat> waiting = r.waitingSeats();
            const Seat w = waiting[m[1] % waiting.size()];
            const std::vector<Action> legal = r.legalActions(w);
            Require(!legal.empty());
            const ApplyResult res = match.apply(w, legal[m[2] % legal.size()]);
            Require(res.ok());
        } else {
            const ApplyResult res = match.apply(seat, a);
            Require(res.ok() || res.events.empty());
        }
        CheckTable(*match.round());
    }
    return 0;
}
