#pragma once
// What the card rule suites share about a hand's columns (HandCardData): a form that gtest prints and compares.

#include "games/quillmar/HandCardData.h"

#include <cstdint>
#include <vector>

namespace velmora::test::hand {

using Columns = std::vector<std::vector<std::uint8_t>>;

// The columns of a hand as lists of their cells up to the last card, so an empty cell above a card shows as a 0 and
// an empty column before a used one as an empty list; trailing empty columns are left out.
inline Columns Describe(const Quillmar::HandCardData& hand)
{
    Columns columns;
    for (const auto& column : hand.bCardData) {
        std::vector<std::uint8_t> cards(column, column + Quillmar::kColumnRows);
        while (!cards.empty() && cards.back() == 0) {
            cards.pop_back();
        }
        columns.push_back(cards);
    }
    while (!columns.empty() && columns.back().empty()) {
        columns.pop_back();
    }
    return columns;
}

} // namespace velmora::test::hand
