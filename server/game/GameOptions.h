#pragma once
// The rule settings of a table: the two room options (hu rule, banker rule) and the named constants of the rules
// whose values are our choice. Every amount is in hu (胡) at base 1; the room's base multiplies the results outside
// the engine.
//
// Thread safety: a plain value.

#include <cstdint>

namespace velmora::server::game {

// 强制胡牌 / 非强制胡牌.
enum class HuMode : std::uint8_t
{
    Optional, // the seat is asked and may pass (过胡)
    Forced,   // a possible win is taken for the first eligible seat without asking
};

// 中庄X2 / 连中.
enum class BankerMode : std::uint8_t
{
    ZhongZhuangX2, // a banker's win pays x2
    LianZhong,     // a banker's win pays x(k + 1), k = consecutive wins as banker, this one included
};

struct GameOptions
{
    HuMode huMode = HuMode::Optional;
    BankerMode bankerMode = BankerMode::ZhongZhuangX2;

    // HU_BASE: the win payment before multipliers.
    std::int64_t huBase = 5;
    // TI_VALUE: a 提 or a 提龙, paid by each other seat.
    std::int64_t tiValue = 8;
    // DOUBLE_SPECIALS: multiplier of 天胡, 地胡, 小七对 and 双龙胡.
    std::int64_t specialMultiplier = 2;
    // 五福: flat amount paid by each other seat (public); a personal 五福 pays personalFactor times it.
    std::int64_t wuFuValue = 40;
    // A personal payment (the card came from a hand) is this many times the public amount, paid by one seat.
    std::int64_t personalFactor = 3;
    // BAOJING_THRESHOLD: a seat whose concealed hand drops to this many cards or fewer is asked to declare 报警.
    int baoJingThreshold = 2;
    // Group payments, settled when the group is made (public amounts; a personal one is personalFactor times as
    // much).
    std::int64_t pengValue = 1;  // 碰, level 1 or 2
    std::int64_t saoValue = 2;   // 扫/煨 and a dealt 坎, level 1 or 2
    std::int64_t sanDaValue = 5; // a 碰, 扫 or 坎 that reaches level 3 (三大) or 4 (四清)
    std::int64_t paoValue = 4;   // 跑
};

} // namespace velmora::server::game
