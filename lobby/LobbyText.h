#pragma once
// Texts the room and desk lists share.
//
// Thread safety: pure functions.

#include <cstdint>
#include <string>

namespace QM {

// "%d-%d准入" with both limits, "%d准入" with only the minimum, "无限制" when the minimum is 0.
std::string moneyLimitText(std::uint32_t minMoney, std::uint32_t maxMoney);

// x of page indicator i of `pages` (integer pages / 2), centred on the screen, 30 points apart.
float pageIndicatorX(float screenWidth, int index, int pages);

} // namespace QM
