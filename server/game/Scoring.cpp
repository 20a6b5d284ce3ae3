/*
 * Builds the per-seat payment arrays. The named payments pick an amount from the options and pass
 * it to fromEveryone or publicOrPersonal, which makes the seat deltas; add then merges arrays, as
 * WinEvaluator does for a group and a win payment.
 */
#include "server/game/Scoring.h"

namespace velmora::server::game {

// Starts from zeros and moves each share in two halves, so the sum stays zero. With four seats and
// each = 2, the receiver ends at +6 and the others at -2.
Scores Scoring::fromEveryone(Seat receiver, std::int64_t each)
{
    Scores s{};
    for (int i = 0; i < kSeatCount; ++i) {
        if (i != receiver) {
            s[static_cast<std::size_t>(i)] -= each;
            s[receiver] += each;
        }
    }
    return s;
}

Scores Scoring::fromOne(Seat receiver, Seat payer, std::int64_t amount)
{
    Scores s{};
    // A payer outside the table or equal to the receiver leaves all deltas zero; the range test
    // also guards the array index.
    if (payer < kSeatCount && payer != receiver) {
        s[payer] -= amount;
        s[receiver] += amount;
    }
    return s;
}

Scores Scoring::publicOrPersonal(const GameOptions& o, Seat receiver, Seat payer, std::int64_t each)
{
    if (payer == kNoSeat) {
        return fromEveryone(receiver, each);
    }
    return fromOne(receiver, payer, each * o.personalFactor);
}

void Scoring::add(Scores& into, const Scores& delta)
{
    for (std::size_t i = 0; i < into.size(); ++i) {
        into[i] += delta[i];
    }
}

std::int64_t Scoring::sum(const Scores& s)
{
    std::int64_t t = 0;
    for (std::int64_t v : s) {
        t += v;
    }
    return t;
}

Scores Scoring::peng(const GameOptions& o, Seat receiver, int level, Seat discarder)
{
    return publicOrPersonal(o, receiver, discarder, level >= 3 ? o.sanDaValue : o.pengValue);
}

Scores Scoring::sao(const GameOptions& o, Seat receiver, int level)
{
    return fromEveryone(receiver, level >= 3 ? o.sanDaValue : o.saoValue);
}

Scores Scoring::paoOnKanSao(const GameOptions& o, Seat receiver, Seat discarder)
{
    return publicOrPersonal(o, receiver, discarder, o.paoValue);
}

// Uses the payer stored in the group, not the current card's source, so the original discarder
// pays again.
Scores Scoring::paoOnPeng(const GameOptions& o, Seat receiver, const Group& peng)
{
    return publicOrPersonal(o, receiver, peng.payer, o.paoValue);
}

Scores Scoring::ti(const GameOptions& o, Seat receiver)
{
    return fromEveryone(receiver, o.tiValue);
}

std::int64_t Scoring::bankerFactor(const GameOptions& o, bool winnerIsBanker, int priorStreak)
{
    if (!winnerIsBanker) {
        return 1;
    }
    if (o.bankerMode == BankerMode::ZhongZhuangX2) {
        return 2;
    }
    // A priorStreak of 0 gives 2, and 2 gives 4.
    return static_cast<std::int64_t>(priorStreak) + 2;
}

Scores Scoring::win(const GameOptions& o, Seat receiver, std::int64_t typeFactor, std::int64_t bankerFactor,
                    Seat discarder)
{
    // The product is the public share; publicOrPersonal applies personalFactor on top when a
    // discarder pays.
    return publicOrPersonal(o, receiver, discarder, o.huBase * typeFactor * bankerFactor);
}

Scores Scoring::wuFu(const GameOptions& o, Seat receiver, std::int64_t bankerFactor, Seat discarder)
{
    return publicOrPersonal(o, receiver, discarder, o.wuFuValue * bankerFactor);
}

} // namespace velmora::server::game
