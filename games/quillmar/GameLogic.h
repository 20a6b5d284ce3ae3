#pragma once
// GameLogic: the client's card rules, one per table (the table logic owns it).
//
// The server decides every move; these rules arrange a hand into the columns it is shown in, keep the four seats'
// hands and exposed groups, edit card lists, and, when the server offers the local player a chi (吃), work out every
// way the chi can be made with the bi (比) combinations the rules demand.
//
// Index of this file
//   1. Card-list operations (byte lists with their length)
//   2. Hand operations (logic seat 0..3; any other seat returns 0 and changes nothing)
//   3. The chi search
//   4. State
//
// Hands of other seats: the server sends each client only its own concealed cards and 0 bytes for the others. A byte
// that is not a real card never enters the columns, so such a seat has no column, and removing cards from it changes
// only its count (RemoveSeatCards).
//
// Thread safety: UI thread only (it is the table logic's); the static list operations are pure and safe anywhere.

#include "games/quillmar/CArray.h"
#include "games/quillmar/CardDefine.h"
#include "games/quillmar/CompareCardData.h"
#include "games/quillmar/EatCardData.h"
#include "games/quillmar/HandCardData.h"
#include "games/quillmar/OperateCardData.h"

#include <cstddef>
#include <cstdint>

namespace Quillmar {

// A count table: entry b counts the cards of byte b (1..10 small, 17..26 big); the other entries stay 0.
using CardCountTable = std::int32_t[kCardCountTableSize];

class GameLogic
{
public:
    GameLogic();

    // Clears the hand counts, the four hands, the four group lists and iBiCount2. Runs when the logic is made and on
    // every table reset.
    void InitialData();

    // -----------------------------------------------------------------------------------------------------------------
    // 1. Card-list operations
    // -----------------------------------------------------------------------------------------------------------------

    // Moves the non-zero bytes of the first n to the front in order and zero-fills the rest; returns the number of
    // zero bytes (n − non-zero count). n must be 1..15, else returns 0 and changes nothing.
    static int ClearCard(std::uint8_t* list, int n);

    // Removes each of the m cards once (its first equal byte becomes 0), then ClearCard(list, n). Returns the number
    // of removed bytes when it equals what ClearCard reports, else 0. Returns 0 at once, changing nothing, when n < m,
    // n is not 1..15, or a list is missing.
    static int RemoveCard(std::uint8_t* list, int n, const std::uint8_t* cards, int m);

    // Ascending by byte value (small cards before big ones). n <= 1 or no list: nothing. Always returns 1.
    static int SortCard(std::uint8_t* list, int n);

    // SortCard, then a stable sort by value (low four bits): 1, 0x11, 2, 0x12 ... n must be 2..15, else returns 0
    // and changes nothing; returns 1 after sorting.
    static int SortCardByValue(std::uint8_t* list, int n);

    // How many of the first n bytes equal the card.
    static std::uint8_t GetSpecifyCardCount(const std::uint8_t* list, int n, std::uint8_t card);

    // True for the cards of 二七十: 0x02, 0x07, 0x0A, 0x12, 0x17, 0x1A.
    static bool JudgeIsEQS(std::uint8_t card);

    // -----------------------------------------------------------------------------------------------------------------
    // 2. Hand operations
    // -----------------------------------------------------------------------------------------------------------------

    // Arranges the n cards of the list into columns and returns the number of columns; sorts the list in place
    // (SortCardByValue) as a side effect and does not clear the output first. Identical cards share a column, the
    // small and big cards of one value share one only when there are three of them or fewer together (一一壹 is one
    // column, 一一壹壹 two), and a column never holds more than four. Bytes that are not real cards are left out.
    // n = 0 gives no column; n above 15 is refused (returns 0, nothing changes).
    static int Change1ArrayTo2Array(std::uint8_t* list, int n, HandCardData& columns);

    // Writes the real cards of the seat's columns, column by column and top to bottom, into out (at most `capacity`
    // bytes); returns how many were written.
    int Change2ArrayTo1Array(int seat, std::uint8_t* out, int capacity) const;
    template <std::size_t N>
    int Change2ArrayTo1Array(int seat, std::uint8_t (&out)[N]) const
    {
        return Change2ArrayTo1Array(seat, out, static_cast<int>(N));
    }

    // Sorts the cards inside each used column of the seat, ascending by byte. Returns 1 (0 for a bad seat).
    int SortHandCardByCount(int seat);

    // Orders the seat's used columns ascending by the value of their first card, stable; the used columns end up
    // leading. Returns 1 (0 for a bad seat).
    int SortHandCard(int seat);

    // Rebuilds a seat's columns from its flat list, the way the table shows every hand: clear, Change1ArrayTo2Array,
    // SortHandCardByCount, SortHandCard. Returns the number of columns (0 for a bad seat or a refused list).
    int RebuildHandColumns(int seat, std::uint8_t* list, int n);

    // Takes m cards out of a seat's hand: removes them from its columns (HandCardData::RemoveCardList) and lowers its
    // hand count by m. A seat whose cards the client does not know has no column to remove from, so only its count
    // changes. Refused (false, nothing changes) for a bad seat, m < 0, a missing list with m > 0, or m above the
    // seat's hand count: the count is a uint8 and must not wrap.
    bool RemoveSeatCards(int seat, const std::uint8_t* cards, int m);

    // -----------------------------------------------------------------------------------------------------------------
    // 3. The chi search
    // -----------------------------------------------------------------------------------------------------------------

    // Looks for one chi combination of the type (0..5) that contains the card, in the count table:
    //   0 x−2, x−1, x (v >= 3)      centre x−1        3 二七十 of x's form (JudgeIsEQS)   bEQS, centre x
    //   1 x−1, x, x+1 (2 <= v <= 9)  centre x          4 two big, one small of value v    bMixed, centre the big card
    //   2 x, x+1, x+2 (v <= 8)      centre x+1        5 two small, one big of value v    bMixed, centre the small card
    // A run never mixes forms. On success out is overwritten with the combination (every field) and its three cards
    // are subtracted from the table; otherwise nothing changes. A type outside 0..5 or a card that is not real finds
    // nothing. 一五十 combinations are never searched (the server may still send them).
    static bool FindEatCardDataByType(int type, std::uint8_t card, CardCountTable& counts, EatCardData& out);

    // Every way of taking the card with a chi, given the hand (the local player's flattened columns) and the card:
    // fills up to 6 options in type order and returns how many; fills iBiCount2. Each option is cleared before it is
    // filled. An option whose chi leaves copies of the card in the hand lists the first-level bi combinations that
    // cover them; a first-level bi that still leaves one lists, in its BiCard2 row, the second-level combinations
    // that cover it (iBiCount2[option][bi] of them). The caller does not search when the hand already holds three or
    // more of the card.
    int TrackOutEatCardList(const std::uint8_t* hand, int n, std::uint8_t card,
                            CompareCardData (&options)[kMaxEatOptions]);

    // -----------------------------------------------------------------------------------------------------------------
    // 4. State (kept by the table logic)
    // -----------------------------------------------------------------------------------------------------------------
    std::int32_t iBiCount2[kMaxEatOptions][kMaxEatOptions]; // second-level bi found for option i, first-level bi j
    std::uint8_t bHandCount[kSeatCount];                    // cards in each logic seat's hand
    HandCardData m_HandCard[kSeatCount];                    // each seat's hand in columns
    CArray<OperateCardData> m_OperateCard[kSeatCount];      // each seat's exposed groups, in the order made
};

} // namespace Quillmar
