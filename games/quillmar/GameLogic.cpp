/*
 * Arranges, edits and stores the four seats' hands and searches for the ways a card can be taken
 * with a chi. The list operations are static and work on the caller's bytes, where 0 marks an
 * empty place. RebuildHandColumns turns a flat hand into the columns of m_HandCard, and
 * Change2ArrayTo1Array flattens them again, the form the chi search takes. The search counts that
 * list into a table and lets FindEatCardDataByType subtract combinations from copies of it.
 * Columns and bHandCount are separate state: RemoveSeatCards changes both, while a rebuild leaves
 * the count alone.
 */
#include "games/quillmar/GameLogic.h"

#include "base/QMLog.h"

#include <algorithm>
#include <cstring>

namespace Quillmar {

namespace {

bool IsListLength(int n)
{
    return n >= 1 && n <= kMaxHandCards;
}

// Copies of `card` the count table holds (0 for a byte outside the table).
std::int32_t CountOf(const CardCountTable& counts, int card)
{
    return card >= 0 && card < kCardCountTableSize ? counts[card] : 0;
}

// Subtracts the three cards of a combination when each is in the table often enough; a card listed twice needs two.
bool TakeThree(CardCountTable& counts, int a, int b, int c)
{
    // All three cards are checked before one is subtracted, so a failed attempt leaves the table
    // as it was. For 0x14, 0x14, 0x04 the entry of 0x14 must be at least 2, and the second loop
    // lowers it twice.
    const int cards[3] = {a, b, c};
    for (int card : cards) {
        if (card < 0 || card >= kCardCountTableSize) {
            return false;
        }
        const auto needed = static_cast<std::int32_t>(std::count(std::begin(cards), std::end(cards), card));
        if (counts[card] < needed) {
            return false;
        }
    }
    for (int card : cards) {
        --counts[card];
    }
    return true;
}

} // namespace

GameLogic::GameLogic()
{
    // iBiCount2 and bHandCount have no initialisers, so their values would be indeterminate
    // without this call.
    InitialData();
}

void GameLogic::InitialData()
{
    std::memset(iBiCount2, 0, sizeof iBiCount2);
    std::memset(bHandCount, 0, sizeof bHandCount);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        m_HandCard[seat].Clear();
        m_OperateCard[seat].RemoveAll();
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// 1. Card-list operations
// ---------------------------------------------------------------------------------------------------------------------

int GameLogic::ClearCard(std::uint8_t* list, int n)
{
    if (list == nullptr || !IsListLength(n)) {
        return 0;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i] != 0) {
            list[kept++] = list[i];
        }
    }
    std::fill(list + kept, list + n, std::uint8_t{0});
    return n - kept;
}

int GameLogic::RemoveCard(std::uint8_t* list, int n, const std::uint8_t* cards, int m)
{
    if (list == nullptr || !IsListLength(n) || n < m || m < 0 || (cards == nullptr && m > 0)) {
        return 0;
    }
    int removed = 0;
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < n; ++i) {
            if (list[i] == cards[j]) {
                // The 0 marks this copy as taken, so a card listed twice in cards clears two
                // different copies. A card that is not found is skipped.
                list[i] = 0;
                ++removed;
                break;
            }
        }
    }
    // ClearCard counts every zero, also one that was in the list before the call. Taking card 1
    // out of {1, 0, 2} removes one byte but reports two zeros, so the result is 0 although the
    // list is now {2, 0, 0}.
    return ClearCard(list, n) == removed ? removed : 0;
}

int GameLogic::SortCard(std::uint8_t* list, int n)
{
    if (list != nullptr && n > 1) {
        std::sort(list, list + n);
    }
    return 1;
}

int GameLogic::SortCardByValue(std::uint8_t* list, int n)
{
    if (list == nullptr || n < 2 || n > kMaxHandCards) {
        return 0;
    }
    SortCard(list, n);
    // Stability keeps the byte order from SortCard within one value, which puts small before big:
    // {0x11, 0x02, 0x01} becomes {0x01, 0x02, 0x11} and then {0x01, 0x11, 0x02}.
    std::stable_sort(list, list + n, [](std::uint8_t a, std::uint8_t b) { return CardValue(a) < CardValue(b); });
    return 1;
}

std::uint8_t GameLogic::GetSpecifyCardCount(const std::uint8_t* list, int n, std::uint8_t card)
{
    if (list == nullptr || n <= 0) {
        return 0;
    }
    const auto count = std::count(list, list + n, card);
    // The clamp keeps a count above 255 from wrapping in the byte that is returned.
    return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(count, 255));
}

bool GameLogic::JudgeIsEQS(std::uint8_t card)
{
    switch (card) {
    case 0x02:
    case 0x07:
    case 0x0A:
    case 0x12:
    case 0x17:
    case 0x1A:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// 2. Hand operations
// ---------------------------------------------------------------------------------------------------------------------

int GameLogic::Change1ArrayTo2Array(std::uint8_t* list, int n, HandCardData& columns)
{
    if (list == nullptr || n <= 0) {
        return 0;
    }
    if (n > kMaxHandCards) {
        QM::QMLog::logWarning("Change1ArrayTo2Array: a list of %d cards is refused (at most %d)", n, kMaxHandCards);
        return 0;
    }
    // The grouping below compares neighbours only, so equal values must be adjacent. For n = 1 the
    // sort does nothing, which is enough for a single card.
    SortCardByValue(list, n);

    // Only real cards take a place: the other seats' concealed cards come as 0 bytes, and a run of identical
    // non-cards would otherwise stack past the four rows of a column.
    std::uint8_t cards[kMaxHandCards];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (IsRealCard(list[i])) {
            cards[count++] = list[i];
        }
    }
    if (count == 0) {
        return 0;
    }

    int c = 0;
    int r = 0;
    // Each pass places card i and then picks the cell for card i + 1. The last card has no
    // successor, so it is placed after the loop, and c is then the index of the last used column.
    for (int i = 0; i + 1 < count; ++i) {
        columns.bCardData[c][r] = cards[i];
        const std::uint8_t card = cards[i];
        const std::uint8_t next = cards[i + 1];
        bool sameColumn = card == next;
        if (!sameColumn && CardValue(card) == CardValue(next)) {
            // The counts cover the whole hand, not just this column. 0x01, 0x01, 0x11 gives 2 + 1
            // = 3 and stays together; 0x01, 0x01, 0x11, 0x11 gives 4, so 0x11 starts a new column.
            sameColumn = GetSpecifyCardCount(cards, count, card) + GetSpecifyCardCount(cards, count, next) <= 3;
        }
        // Four cards fill a column; a fifth identical byte (never in a true deck) opens the next one.
        if (sameColumn && r + 1 < kColumnRows) {
            ++r;
        } else {
            ++c;
            r = 0;
        }
    }
    columns.bCardData[c][r] = cards[count - 1];
    return c + 1;
}

int GameLogic::Change2ArrayTo1Array(int seat, std::uint8_t* out, int capacity) const
{
    if (!IsValidSeat(seat) || out == nullptr || capacity <= 0) {
        return 0;
    }
    int written = 0;
    for (const auto& column : m_HandCard[seat].bCardData) {
        for (std::uint8_t card : column) {
            if (!IsRealCard(card)) {
                continue;
            }
            if (written == capacity) {
                return written;
            }
            out[written++] = card;
        }
    }
    return written;
}

int GameLogic::SortHandCardByCount(int seat)
{
    if (!IsValidSeat(seat)) {
        return 0;
    }
    for (auto& column : m_HandCard[seat].bCardData) {
        // Only the filled cells at the top are sorted. An ascending sort over the whole column
        // would bring its zeros to the front, and SortHandCard would then take the column for an
        // empty one.
        int used = 0;
        while (used < kColumnRows && IsRealCard(column[used])) {
            ++used;
        }
        std::sort(column, column + used);
    }
    return 1;
}

int GameLogic::SortHandCard(int seat)
{
    if (!IsValidSeat(seat)) {
        return 0;
    }
    auto& data = m_HandCard[seat].bCardData;
    std::uint8_t used[kHandColumns][kColumnRows];
    int count = 0;
    for (const auto& column : data) {
        // The first cell alone decides whether a column is in use, so a column must be filled from
        // the top or its cards are dropped here.
        if (IsRealCard(column[0])) {
            std::memcpy(used[count++], column, kColumnRows);
        }
    }
    int order[kHandColumns];
    for (int i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::stable_sort(order, order + count,
                     [&used](int a, int b) { return CardValue(used[a][0]) < CardValue(used[b][0]); });
    // The used columns are already saved in the local copy. Clearing all of them first leaves no
    // stale cards behind the last one written back.
    std::memset(data, 0, sizeof data);
    for (int i = 0; i < count; ++i) {
        std::memcpy(data[i], used[order[i]], kColumnRows);
    }
    return 1;
}

int GameLogic::RebuildHandColumns(int seat, std::uint8_t* list, int n)
{
    if (!IsValidSeat(seat)) {
        return 0;
    }
    // Change1ArrayTo2Array writes only the cells it needs, so old cards would survive without
    // this. It also means that a refused list leaves the seat with no columns.
    m_HandCard[seat].Clear();
    const int columns = Change1ArrayTo2Array(list, n, m_HandCard[seat]);
    SortHandCardByCount(seat);
    SortHandCard(seat);
    return columns;
}

bool GameLogic::RemoveSeatCards(int seat, const std::uint8_t* cards, int m)
{
    if (!IsValidSeat(seat) || m < 0 || (cards == nullptr && m > 0) || m > bHandCount[seat]) {
        return false;
    }
    // A seat whose concealed cards are unknown has no columns: RemoveCardList finds nothing and only the count moves.
    m_HandCard[seat].RemoveCardList(cards, m);
    bHandCount[seat] = static_cast<std::uint8_t>(bHandCount[seat] - m);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------------
// 3. The chi search
// ---------------------------------------------------------------------------------------------------------------------

bool GameLogic::FindEatCardDataByType(int type, std::uint8_t card, CardCountTable& counts, EatCardData& out)
{
    if (!IsRealCard(card)) {
        return false;
    }
    const int x = card;
    const int v = CardValue(card);
    const int small = card & ~kBigFormBit;
    const int big = card | kBigFormBit;
    EatCardData found{};
    switch (type) {
    case 0:
        // The value limits here and in the next two cases keep the run within 1..10 of one form.
        // They are tested before TakeThree, so a refused card never touches the table.
        if (v < 3 || !TakeThree(counts, x - 2, x - 1, x)) {
            return false;
        }
        found.bCenterCard = static_cast<std::uint8_t>(x - 1);
        break;
    case 1:
        if (v < 2 || v > 9 || !TakeThree(counts, x - 1, x, x + 1)) {
            return false;
        }
        found.bCenterCard = card;
        break;
    case 2:
        if (v > 8 || !TakeThree(counts, x, x + 1, x + 2)) {
            return false;
        }
        found.bCenterCard = static_cast<std::uint8_t>(x + 1);
        break;
    case 3: {
        if (!JudgeIsEQS(card)) {
            return false;
        }
        // The form is the base of the three cards: 0x17 looks for 0x12, 0x17 and 0x1A.
        const int f = FormOf(card);
        if (!TakeThree(counts, f + 2, f + 7, f + 10)) {
            return false;
        }
        found.bEQS = 1;
        found.bCenterCard = card;
        break;
    }
    case 4:
        // The card itself may be of either form. For 0x04 this takes 0x14, 0x14 and 0x04, and the
        // centre is 0x14, not the card asked for.
        if (!TakeThree(counts, big, big, small)) {
            return false;
        }
        found.bMixed = 1;
        found.bCenterCard = static_cast<std::uint8_t>(big);
        break;
    case 5:
        if (!TakeThree(counts, small, small, big)) {
            return false;
        }
        found.bMixed = 1;
        found.bCenterCard = static_cast<std::uint8_t>(small);
        break;
    default:
        return false;
    }
    // The whole record is written: a search variable reused across types must not keep an earlier type's flag.
    out = found;
    return true;
}

int GameLogic::TrackOutEatCardList(const std::uint8_t* hand, int n, std::uint8_t card,
                                   CompareCardData (&options)[kMaxEatOptions])
{
    // Old results are cleared before the card is checked, so a search that returns 0 leaves none
    // behind.
    std::memset(iBiCount2, 0, sizeof iBiCount2);
    for (auto& option : options) {
        option = CompareCardData{};
    }
    if (!IsRealCard(card)) {
        return 0;
    }
    CardCountTable counts{};
    for (int i = 0; hand != nullptr && i < n; ++i) {
        if (IsRealCard(hand[i])) {
            ++counts[hand[i]];
        }
    }
    // The offered card joins the hand's cards, since it is one of the three that form the chi.
    ++counts[card];

    constexpr int kTypes = 6;
    int found = 0;
    // Each type starts from a fresh copy of the counts. With card 5 and hand 3, 4, 5, 6, 7, type 0
    // takes 3-4-5 and its bi 5-6-7, type 2 the reverse; type 1 takes 4-5-6 and leaves a 5 that
    // nothing covers, so the result is 2.
    for (int t = 0; t < kTypes; ++t) {
        CardCountTable t1;
        std::memcpy(t1, counts, sizeof t1);
        EatCardData e1{};
        if (!FindEatCardDataByType(t, card, t1, e1)) {
            continue;
        }
        CompareCardData& option = options[found];
        if (CountOf(t1, card) == 0) {
            option.EatCard = e1;
            ++found;
            continue;
        }
        // The hand still holds the card: every copy must be covered by bi combinations.
        bool valid = false;
        // All types are tried again, so two bi that are both needed can appear under two entries,
        // once in each order.
        for (int u = 0; u < kTypes; ++u) {
            CardCountTable t2;
            std::memcpy(t2, t1, sizeof t2);
            EatCardData e2{};
            if (!FindEatCardDataByType(u, card, t2, e2)) {
                continue;
            }
            const int entry = option.bBiCount1;
            if (CountOf(t2, card) == 0) {
                option.BiCard1[entry] = e2;
                ++option.bBiCount1;
                valid = true;
                continue;
            }
            // Two levels are enough under the caller's limit: at most two copies in the hand plus
            // the offered card make three, and the chi and each bi use up at least one.
            bool secondFound = false;
            for (int w = 0; w < kTypes; ++w) {
                CardCountTable t3;
                std::memcpy(t3, t2, sizeof t3);
                EatCardData e3{};
                if (FindEatCardDataByType(w, card, t3, e3) && CountOf(t3, card) == 0) {
                    // The row belongs to the entry not yet committed. If no second bi fits, its
                    // count is still 0 and the next first-level bi can reuse the entry.
                    option.BiCard2[entry][iBiCount2[found][entry]++] = e3;
                    secondFound = true;
                }
            }
            if (secondFound) {
                option.BiCard1[entry] = e2;
                ++option.bBiCount1;
                valid = true;
            }
        }
        if (valid) {
            option.EatCard = e1;
            ++found;
        }
        // Otherwise the chi of type t is not possible; nothing was stored, and the slot is reused by the next type.
    }
    return found;
}

} // namespace Quillmar
