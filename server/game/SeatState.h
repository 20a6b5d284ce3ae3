#pragma once
// Everything the engine keeps about one seat during a round: the concealed hand, the groups on the table, the
// discard row, the dead faces (臭牌), the level counter of three-of-a-kind groups and the running score.
//
// Thread safety: a plain value, owned by its Round.

#include "server/game/CardSet.h"
#include "server/game/Group.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace velmora::server::game {

struct SeatState
{
    CardSet hand;
    std::vector<Group> groups;
    std::vector<Card> discards;   // the discard row (弃牌区): own discards and own wall cards nobody took
    std::bitset<kFaceCount> dead; // faces this seat may no longer 吃 or 碰
    std::int64_t score = 0;       // the round's running result (group payments so far)
    bool baoJingAsked = false;
    bool baoJing = false;
    bool tookCard = false; // made any 吃/碰/扫/跑/提 this round (地胡 needs a seat that took nothing)

    // Level n: three-of-a-kind groups made (碰, 扫, dealt 坎), those later grown to four included.
    int level() const;
    // Four-card groups (提龙, 跑, 提).
    int quads() const;
    // Index of this seat's 坎 or 扫 of card c, -1 when none.
    int kanOrSaoOf(Card c) const;
    // Index of this seat's 碰 of card c, -1 when none.
    int pengOf(Card c) const;
    bool isDead(Card c) const { return isRealCard(c) && dead.test(static_cast<std::size_t>(faceIndex(c))); }
    void markDead(Card c)
    {
        if (isRealCard(c)) {
            dead.set(static_cast<std::size_t>(faceIndex(c)));
        }
    }
    // Cards in groups.
    int groupCards() const;
};

} // namespace velmora::server::game
