/*
 * Decides whether the numbers in a received message fit the table's arrays before they are used as
 * indexes or lengths. Where a message names a seat, that seat is tested before anything else, and
 * a bad one fails whatever counts the caller passed. Whether the move obeys the card rules is not
 * judged here.
 */
#include "games/quillmar/MessageBounds.h"

namespace Quillmar {

namespace {

bool CountsFit(const std::uint8_t (&counts)[kSeatCount], int limit)
{
    for (std::uint8_t count : counts) {
        if (count > limit) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckSendCard(const CMD_S_SendCard& message)
{
    return CountsFit(message.bCardCount, kMaxHandCards);
}

bool CheckShowCardOver(const CMD_S_ShowCardOver& message, std::uint8_t handCount)
{
    // A hand of 14 still takes the card, at index 14; a hand of 15 has no place left.
    return IsValidSeat(message.bSeatNo) && handCount < kMaxHandCards;
}

bool CheckSystemLKResult(const CMD_S_SystemLKResult& message, std::uint8_t handCount)
{
    // Both limits count: 5 cards fit the list but fail against a hand of 4.
    return IsValidSeat(message.bSeatNo) && message.bCardCount <= kMaxHandCards && message.bCardCount <= handCount;
}

bool CheckSystemWPTResult(const CMD_S_SystemWPTResult& message, std::uint8_t handCount, int groupCount)
{
    if (!IsValidSeat(message.bSeatNo)) {
        return false;
    }
    // Here iGroupIndex is not looked at. Three cards from a hand of three or more pass; four fail,
    // since the completing card would be a fifth.
    if (message.bCardCount > 0) {
        // The new group holds the hand's cards and the completing card: at most four.
        return message.bCardCount < kMaxGroupCards && message.bCardCount <= handCount;
    }
    // A negative index names no group (nothing grows); any other must be one of the seat's groups.
    return message.iGroupIndex < groupCount;
}

bool CheckSendOneCard(const CMD_S_SendOneCard& message, const std::uint8_t (&discardCounts)[kSeatCount])
{
    if (!IsValidSeat(message.bSeatNo)) {
        return false;
    }
    // Without a real discarded card no row grows, so bDiscardSeat is not tested and may hold no
    // seat.
    if (!IsRealCard(message.bDiscardCard)) {
        return true;
    }
    // The seat test must stay first, because it guards the index into discardCounts.
    return IsValidSeat(message.bDiscardSeat) && CanAppendDiscard(discardCounts[message.bDiscardSeat]);
}

bool CheckUserOutCard(const CMD_S_UserOutCard& message, std::uint8_t handCount)
{
    return IsValidSeat(message.bSeatNo) && handCount >= 1;
}

bool CheckOperateResult(const CMD_S_OperateResult& message, std::uint8_t handCount,
                        const std::uint8_t (&discardCounts)[kSeatCount])
{
    if (!IsValidSeat(message.bSeatNo) || message.bEatCount > kMaxEatCount || message.bRemoveCount > kMaxRemoveCards ||
        message.bRemoveCount > handCount) {
        return false;
    }
    // In other cases the result is true without a test of bProvideSeat, so true does not mean that
    // it can be used as an index.
    if (message.iOperateType == OPERATE_PENG && IsRealCard(message.bOperateCard) && IsValidSeat(message.bProvideSeat)) {
        return CanAppendDiscard(discardCounts[message.bProvideSeat]);
    }
    return true;
}

bool CheckStationSendCard(const CMD_S_StationSendCard& station)
{
    return CountsFit(station.bCardCount, kMaxHandCards);
}

bool CheckStationPlaying(const CMD_S_StationPlaying& station)
{
    // The discard limit is the station record's 20, tighter than the 38 a row may reach in play.
    return CountsFit(station.bCardCount, kMaxHandCards) && CountsFit(station.bDiscardCount, kStationDiscardCards) &&
           CountsFit(station.bGroupCount, kStationGroups);
}

} // namespace Quillmar
