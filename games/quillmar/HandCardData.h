#pragma once
// HandCardData: one seat's hand arranged in the columns it is shown in, 15 columns of 4 card bytes.
//
// 0 is an empty cell. The columns in use are the leading ones; each holds its cards from row 0 down, with a real card
// in its first cell. The card rules (GameLogic::Change1ArrayTo2Array) build the columns; only real cards ever enter
// them, so a seat whose concealed cards the client does not know (0 bytes from the server) has no column at all.
//
// Thread safety: a plain value.

#include "games/quillmar/CardDefine.h"

#include <cstdint>

namespace Quillmar {

struct HandCardData
{
    std::uint8_t bCardData[kHandColumns][kColumnRows]{};

    // Empties every cell.
    void Clear();

    // Number of columns whose first cell holds a real card.
    int GetKindCount() const;

    // Removes one copy of the card: the first cell equal to it, scanning columns 0..14 and rows 0..3 of each. The
    // rest of that column moves up one row. When the column is then empty, the following columns move one place to
    // the left up to the first unused one, so the used columns stay leading, and column 14 is cleared. Returns false,
    // changing nothing, when no cell holds the card; a byte that is not a real card is never removed (an empty cell
    // is not a card).
    bool RemoveOneCard(std::uint8_t card);

    // Removes the m cards in order, stopping at the first one that is missing (those before it stay removed).
    // Returns m when all were removed, else 0; also 0 for m <= 0 or no list.
    int RemoveCardList(const std::uint8_t* cards, int m);

    // Number of real cards in all columns.
    int GetCardCount() const;
};

static_assert(sizeof(HandCardData) == kHandColumns * kColumnRows);

} // namespace Quillmar
