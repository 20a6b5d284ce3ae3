#pragma once
// One group of a seat on the table (吃 combination, 碰, 坎, 提龙, 扫, 跑, 提), in the order the seat made them. The
// order is the client's: a 跑 or 提 names the group it grows by its index in this list.
//
// Thread safety: a plain value.

#include "server/game/GameConstants.h"

#include <array>
#include <cstdint>

namespace velmora::server::game {

struct Group
{
    OperateType type = OperateType::None;
    Card card = kNoCard; // the taken card; for 坎/提龙/扫/跑/提 the repeated card
    std::uint8_t count = 0;
    std::array<Card, kMaxGroupCards> cards{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    Seat provider = kNoSeat; // seat whose card a 碰 took (the client's bProvideSeat); 255 otherwise
    // For a 碰: the seat that discarded the card it took, kNoSeat when the card came from the wall (public). A later
    // 跑 of this 碰 is paid by the same seat (personal) or by everyone (public).
    Seat payer = kNoSeat;

    // A group of three identical cards that counts toward the seat's level (碰, 扫, 坎, and those grown to 跑/提).
    bool countsAsLevel() const
    {
        return type == OperateType::Peng || type == OperateType::Sao || type == OperateType::Kan ||
               type == OperateType::Pao || type == OperateType::TiLong;
    }
    bool isQuad() const { return type == OperateType::Ti || type == OperateType::Pao || type == OperateType::TiLong; }
    // 坎 or 扫: a locked three that the seat's own wall card turns into 提 and another seat's card into 跑.
    bool isKanOrSao() const { return type == OperateType::Kan || type == OperateType::Sao; }

    static Group same(OperateType type, Card c, int n, Seat provider = kNoSeat, Seat payer = kNoSeat)
    {
        Group g;
        g.type = type;
        g.card = c;
        g.count = static_cast<std::uint8_t>(n);
        for (int i = 0; i < n && i < kMaxGroupCards; ++i) {
            g.cards[static_cast<std::size_t>(i)] = c;
        }
        g.provider = provider;
        g.payer = payer;
        return g;
    }
};

} // namespace velmora::server::game
