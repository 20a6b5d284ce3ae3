#pragma once
// The table as one seat may see it: the station record for a seat that (re)enters a desk, and the view a robot
// decides from. Both follow the privacy rule: the seat's own concealed cards, only counts for the others.
//
// Thread safety: plain values.

#include "server/game/CardSet.h"
#include "server/game/GameAction.h"
#include "server/game/GameEvent.h"
#include "server/game/Group.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace velmora::server::game {

// One group as the station record carries it (the client's OperateCardData).
struct GroupRecord
{
    Card operateCard = kNoCard;
    OperateType type = OperateType::None;
    std::uint8_t cardCount = 0;
    std::array<Card, kMaxGroupCards> cards{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    Seat provideSeat = kNoSeat;
};

// The station record of one seat. The discard rows and groups are complete here; the record on the wire holds 20
// discards and 7 groups per seat (a seat never has more than 5 groups; a row longer than 20 is cut by the protocol
// layer).
struct StationView
{
    GameStation station = GameStation::Free;
    Scores totals{}; // each seat's running hu of the round (the last round's result between rounds)
    Seat banker = kNoSeat;
    std::uint8_t bankerCount = 0;
    std::uint8_t leftCount = 0;
    std::array<std::uint8_t, kSeatCount> handCount{};
    std::array<HandList, kSeatCount> hands{}; // the receiving seat's cards; zeros for the others

    // Station 20: 52 while the banker's he-pai answer is pending (banker only), 53 while this seat's fan-pai
    // answer is pending, 0 otherwise.
    std::int32_t nextStep = 0;

    // Station 21.
    Seat currentSeat = kNoSeat;
    std::int32_t lastMessage = 0; // 54, 59, 60, 61, 64 or 66
    std::uint8_t canChi = 0;
    std::uint8_t canPeng = 0;
    std::uint8_t canHu = 0;
    Card currentCard = kNoCard;
    std::array<std::vector<Card>, kSeatCount> discards{};
    std::array<std::vector<GroupRecord>, kSeatCount> groups{};
};

// What a robot (or any player) of one seat knows.
struct SeatView
{
    Seat seat = kNoSeat;
    Seat banker = kNoSeat;
    Question question;
    CardSet hand;
    std::array<std::vector<Group>, kSeatCount> groups{};
    std::array<std::vector<Card>, kSeatCount> discards{};
    std::array<std::uint8_t, kSeatCount> handCount{};
    std::array<bool, kSeatCount> baoJing{};
    std::bitset<kFaceCount> dead;
    Card currentCard = kNoCard;
    Seat currentSeat = kNoSeat;
    int wallCount = 0;
};

} // namespace velmora::server::game
