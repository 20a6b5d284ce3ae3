/*
 * Formats the entry limits and computes page indicator positions from the arguments alone.
 */
#include "lobby/LobbyText.h"

#include <cstdio>

namespace QM {

std::string moneyLimitText(std::uint32_t minMoney, std::uint32_t maxMoney)
{
    char text[64];
    if (minMoney == 0) {
        return "无限制";
    }
    if (maxMoney != 0) {
        std::snprintf(text, sizeof text, "%d-%d准入", static_cast<int>(minMoney), static_cast<int>(maxMoney));
    } else {
        std::snprintf(text, sizeof text, "%d准入", static_cast<int>(minMoney));
    }
    return text;
}

// At width 1000, 3 pages give 470, 500 and 530; 4 pages give 440 to 530, half a step left of
// centre.
float pageIndicatorX(float screenWidth, int index, int pages)
{
    return screenWidth / 2 + static_cast<float>(index - pages / 2) * 30.0f;
}

} // namespace QM
