/*
 * Edits and counts a hand in place on its fixed grid of cells. Counting columns looks at the first
 * cell of each, so removal must leave no hole inside a column and no empty column between used
 * ones. Removing a list is repeated single removal, which restores that order after each card.
 */
#include "games/quillmar/HandCardData.h"

#include <algorithm>
#include <cstring>

namespace Quillmar {

namespace {

bool ColumnHoldsRealCard(const std::uint8_t (&column)[kColumnRows])
{
    return std::any_of(column, column + kColumnRows, [](std::uint8_t card) { return IsRealCard(card); });
}

} // namespace

void HandCardData::Clear()
{
    std::memset(bCardData, 0, sizeof bCardData);
}

int HandCardData::GetKindCount() const
{
    int kinds = 0;
    for (const auto& column : bCardData) {
        if (IsRealCard(column[0])) {
            ++kinds;
        }
    }
    return kinds;
}

bool HandCardData::RemoveOneCard(std::uint8_t card)
{
    // Without this test a 0 would "remove" an empty cell and shift the columns of a hand that does not hold it.
    if (!IsRealCard(card)) {
        return false;
    }
    for (int c = 0; c < kHandColumns; ++c) {
        auto& column = bCardData[c];
        for (int r = 0; r < kColumnRows; ++r) {
            if (column[r] != card) {
                continue;
            }
            // Removing B from A, B, C, 0 leaves A, C, 0, 0.
            for (int k = r; k + 1 < kColumnRows; ++k) {
                column[k] = column[k + 1];
            }
            // The shift leaves the last row as it was: without this, A, B, C, D losing B would end
            // as A, C, D, D.
            column[kColumnRows - 1] = 0;
            if (ColumnHoldsRealCard(column)) {
                return true;
            }
            // Close the gap: the following columns move left up to the first unused one.
            for (int j = c; j + 1 < kHandColumns; ++j) {
                // With columns 0 to 4 in use and column 1 emptied, 2, 3 and 4 are copied to 1, 2
                // and 3; then column 5 is found unused and the stale column 4 is zeroed.
                if (!IsRealCard(bCardData[j + 1][0])) {
                    std::memset(bCardData[j], 0, kColumnRows);
                    break;
                }
                std::memcpy(bCardData[j], bCardData[j + 1], kColumnRows);
            }
            // Matters when the loop ran out without meeting an unused column: column 14 was copied
            // to 13, or was itself the emptied one.
            std::memset(bCardData[kHandColumns - 1], 0, kColumnRows);
            return true;
        }
    }
    return false;
}

int HandCardData::RemoveCardList(const std::uint8_t* cards, int m)
{
    if (cards == nullptr || m <= 0) {
        return 0;
    }
    // Each entry takes one copy, so a card listed twice must be in the hand twice.
    for (int i = 0; i < m; ++i) {
        if (!RemoveOneCard(cards[i])) {
            return 0;
        }
    }
    return m;
}

int HandCardData::GetCardCount() const
{
    int count = 0;
    for (const auto& column : bCardData) {
        count += static_cast<int>(std::count_if(column, column + kColumnRows, IsRealCard));
    }
    return count;
}

} // namespace Quillmar
