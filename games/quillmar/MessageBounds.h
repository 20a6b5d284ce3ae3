#pragma once
// Bound checks of the server's game messages against the table's fixed arrays.
//
// Seats, counts and indexes in a message index arrays of fixed size (four seats, 15 hand cards, 38 discarded cards,
// 4 cards of a group ...). A message whose numbers do not fit is ignored as a whole, the way a body of the wrong
// length is ignored: the table logic calls the check of a message after ReadRecord and before it changes anything.
// Every valid message passes. The checks only compare numbers; they take the table's current counts as arguments.
//
// Thread safety: pure functions.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"

#include <cstdint>

namespace Quillmar {

// 51: every seat's count fits the 15-card hand list.
bool CheckSendCard(const CMD_S_SendCard& message);

// 55: the seat is a seat and its hand has room for the shown card (it is appended at place handCount).
bool CheckShowCardOver(const CMD_S_ShowCardOver& message, std::uint8_t handCount);

// 56: the seat is a seat, and the cards fit the list and the seat's hand (handCount: that seat's count).
bool CheckSystemLKResult(const CMD_S_SystemLKResult& message, std::uint8_t handCount);

// 58: the seat is a seat; a new group (bCardCount > 0) takes cards the hand holds and, with the completing card, at
// most 4 cards; a growing group (bCardCount 0) names one of the seat's groups or none (−1).
// handCount and groupCount are that seat's.
bool CheckSystemWPTResult(const CMD_S_SystemWPTResult& message, std::uint8_t handCount, int groupCount);

// 59: both seats are seats, and a real discarded card finds room in its seat's row (discardCounts: the four rows'
// lengths, each at most 38).
bool CheckSendOneCard(const CMD_S_SendOneCard& message, const std::uint8_t (&discardCounts)[kSeatCount]);

// 61: the seat is a seat with a card in its hand.
bool CheckUserOutCard(const CMD_S_UserOutCard& message, std::uint8_t handCount);

// 63: the taker is a seat; at most 3 combinations and 10 removed cards, which its hand holds (handCount: the taker's);
// for a peng of a real card from a seat, the provider's discard row has room for the card (discardCounts as above),
// since a peng of count 2 leaves the card there.
bool CheckOperateResult(const CMD_S_OperateResult& message, std::uint8_t handCount,
                        const std::uint8_t (&discardCounts)[kSeatCount]);

// Station 20: every hand count fits the 15-card list.
bool CheckStationSendCard(const CMD_S_StationSendCard& station);

// Station 21: hand counts at most 15, discard rows at most 20, groups at most 7 per seat.
bool CheckStationPlaying(const CMD_S_StationPlaying& station);

// A discard row of `count` cards can take one more (the client keeps 38 per seat).
constexpr bool CanAppendDiscard(int count)
{
    return count >= 0 && count < kMaxDiscardCards;
}

} // namespace Quillmar
