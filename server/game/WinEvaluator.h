#pragma once
// The win test (胡) and the hu type and payment of a win.
//
// A hand wins when all its cards split into groups: the locked groups as they lie, the group that the winning card
// makes (碰/扫/跑/提, compulsory ones first), and the remaining concealed cards (with the winning card when no group
// took it) as combinations plus exactly one pair when the seat has a four-card group, none otherwise. When the hand
// can be read in more than one way, the reading that pays the winner most is used.
//
// Thread safety: stateless functions.

#include "server/game/CardSet.h"
#include "server/game/GameOptions.h"
#include "server/game/Scoring.h"
#include "server/game/SeatState.h"

#include <optional>

namespace velmora::server::game {

// Where the winning card came from.
enum class CardSource : std::uint8_t
{
    OwnWall,   // the winner turned it from the wall (public)
    OtherWall, // another seat turned it from the wall (public)
    Discard,   // another seat played it from its hand (personal)
};

// The round facts a win payment depends on.
struct WinContext
{
    const GameOptions* options = nullptr; // must stay valid during the call
    Seat banker = kNoSeat;
    int bankerPriorStreak = 0; // the banker's consecutive wins as banker before this round
    // The card is the banker's first discard of the round: a non-banker that took nothing wins 地胡.
    bool bankerFirstDiscard = false;
};

struct Win
{
    Seat seat = kNoSeat;
    HuType type = HuType::None;
    Card card = kNoCard;                  // the winning card, 0 for a deal-time win without one
    Seat exposer = kNoSeat;               // the seat that turned or played the card
    bool personal = false;                // the card came from the exposer's hand
    OperateType made = OperateType::None; // the group the card makes: None, Peng, Sao, Pao, TiLong
    int groupIndex = -1;                  // for Pao/TiLong: the group that grows
    int level = 0;                        // for Peng/Sao: the level the new group reaches
    Scores scores{};                      // this win's payments: the group the card makes and the win payment
};

// A deal-time win (和牌 / 翻牌 questions).
struct DealWin
{
    HuType type = HuType::None; // None, TianHu, XiaoQiDui, ShuangLong
    // Taken without a question: 双龙 always (a seat with two dealt quads cannot reach the card count otherwise), and
    // a banker whose fifteen cards all lie in 坎 (it would have no card to play).
    bool automatic = false;
};

class WinEvaluator
{
public:
    // The free cards split into combinations, plus exactly one pair when needPair. tripleFace (0..19, or -1) may
    // also form three identical cards once (a card taken onto a pair where no 碰 is allowed).
    static bool splits(const CardSet& free, bool needPair, int tripleFace = -1);

    // The best win of seat `seat` (state s) with card c, or nothing.
    static std::optional<Win> evaluate(const SeatState& s, Seat seat, Card c, CardSource source, Seat exposer,
                                       const WinContext& ctx);

    // The deal-time win of a dealt hand. For the banker, shown is the card it will show (it counts for 天胡 and
    // for a second 提龙); kNoCard for the others. 小七对 looks at the fourteen dealt cards only.
    static DealWin dealWin(const CardSet& dealt, Card shown);

    // 地胡 on the banker's shown card: the card may go into a combination, the pair, or onto a pair as three;
    // it makes no 跑 (it belongs to the banker and nobody may 吃, 碰 or 跑 it).
    static bool winsOnShownCard(const CardSet& dealt, Card c);

    // A dealt hand before its lay-down: four identical cards are 提龙, three are 坎, the rest must split.
    static bool rawHandWins(const CardSet& cards, int tripleFace = -1);
};

} // namespace velmora::server::game
