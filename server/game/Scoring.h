#pragma once
// The payments of the rules, in hu at base 1, as deltas per logic seat. Every payment goes from one seat to
// another, so every delta array sums to zero.
//
//   public   (the card came from the wall, or the payment is always public): each of the three other seats pays
//   personal (the card was discarded from a hand): the discarder alone pays personalFactor times the public amount
//
// Thread safety: stateless functions.

#include "server/game/GameConstants.h"
#include "server/game/GameOptions.h"
#include "server/game/Group.h"

#include <array>
#include <cstdint>

namespace velmora::server::game {

using Scores = std::array<std::int64_t, kSeatCount>;

class Scoring
{
public:
    // Each other seat pays `each` to receiver.
    static Scores fromEveryone(Seat receiver, std::int64_t each);
    // payer pays `amount` to receiver.
    static Scores fromOne(Seat receiver, Seat payer, std::int64_t amount);
    // Public when payer is kNoSeat, else personal: payer pays personalFactor x each.
    static Scores publicOrPersonal(const GameOptions& o, Seat receiver, Seat payer, std::int64_t each);
    static void add(Scores& into, const Scores& delta);
    static std::int64_t sum(const Scores& s);
    // What the receiver gains in total.
    static std::int64_t gain(const Scores& s, Seat receiver) { return s[receiver]; }

    // A new 碰 reaching `level` (1..4); discarder = kNoSeat when the card was another seat's wall card.
    static Scores peng(const GameOptions& o, Seat receiver, int level, Seat discarder);
    // A new 扫 reaching `level` (1..4), also a 坎 laid down at the deal (a 坎 counts as a 扫): always public.
    static Scores sao(const GameOptions& o, Seat receiver, int level);
    // 跑 on the seat's own 坎/扫: public with a wall card, personal (discarder pays) with a discard.
    static Scores paoOnKanSao(const GameOptions& o, Seat receiver, Seat discarder);
    // 跑 on an exposed 碰 (always with a wall card): paid as the 碰 was, by its discarder or by everyone.
    static Scores paoOnPeng(const GameOptions& o, Seat receiver, const Group& peng);
    // 提 (own wall card onto own 坎/扫) and 提龙 at the deal: always public.
    static Scores ti(const GameOptions& o, Seat receiver);

    // The banker factor of a win payment. winnerIsBanker false: 1. 中庄X2: 2. 连中: k + 1 with k the banker's
    // consecutive wins as banker, this one included (priorStreak + 1).
    static std::int64_t bankerFactor(const GameOptions& o, bool winnerIsBanker, int priorStreak);
    // The win payment: huBase x typeFactor x bankerFactor, public or personal.
    static Scores win(const GameOptions& o, Seat receiver, std::int64_t typeFactor, std::int64_t bankerFactor,
                      Seat discarder);
    // 五福: the flat amount that replaces both the group and the win payment (x bankerFactor, our choice: it
    // "counts as the win payment", and banker factors apply to the win payment).
    static Scores wuFu(const GameOptions& o, Seat receiver, std::int64_t bankerFactor, Seat discarder);
};

} // namespace velmora::server::game
