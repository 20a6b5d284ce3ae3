#pragma once
// What the engine tells the table: an ordered list of events, each for an audience, each one message of the card
// game (its assistant id under main id 180) with the fields that message carries, in the client's numbering. The
// protocol layer copies the fields into the wire record and sends it to the audience's seats.
//
// Privacy: a concealed hand is only ever sent to its own seat. The deal (51) is one event per seat; every event for
// more than one seat carries only what the table sees (played and turned cards, groups on the table).
//
// Thread safety: plain values.

#include "server/game/Combination.h"
#include "server/game/GameConstants.h"
#include "server/game/Scoring.h"

#include <array>
#include <cstdint>
#include <variant>

namespace velmora::server::game {

struct Audience
{
    enum class Kind : std::uint8_t
    {
        Everyone,
        OneSeat,
        AllButSeat,
    };
    Kind kind = Kind::Everyone;
    Seat seat = kNoSeat;

    static Audience everyone() { return {}; }
    static Audience only(Seat s) { return {Kind::OneSeat, s}; }
    static Audience allBut(Seat s) { return {Kind::AllButSeat, s}; }
    bool includes(Seat s) const
    {
        switch (kind) {
        case Kind::OneSeat:
            return s == seat;
        case Kind::AllButSeat:
            return s != seat;
        default:
            return true;
        }
    }
    bool operator==(const Audience&) const = default;
};

using HandList = std::array<Card, kMaxHandCards>;

// 50: a round begins.
struct GameBeginEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kGameBegin;
    Seat banker = kNoSeat;
    std::uint8_t bankerCount = 0; // rounds in a row this seat is banker

    bool operator==(const GameBeginEvent&) const = default;
};

// 51: the deal, one event per seat: that seat's cards, the others' counts with zero bytes.
struct SendCardEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kSendCard;
    std::array<std::uint8_t, kSeatCount> counts{};
    std::array<HandList, kSeatCount> hands{};

    bool operator==(const SendCardEvent&) const = default;
};

// 52: the banker's he-pai decision.
struct HePaiEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kHePai;
    Seat seat = kNoSeat;
    std::uint8_t flag = 0;

    bool operator==(const HePaiEvent&) const = default;
};

// 53: a seat accepted the fan-pai question (a fan-pai mark).
struct FanPaiEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kFanPai;
    Seat seat = kNoSeat;
    std::uint8_t flag = 0;

    bool operator==(const FanPaiEvent&) const = default;
};

// 54: the banker shows its fifteenth card.
struct ShowCardEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kShowCard;
    Card card = kNoCard;
    Seat seat = kNoSeat;
    std::uint8_t leftCount = 0;

    bool operator==(const ShowCardEvent&) const = default;
};

// 55: the shown card goes into the banker's hand.
struct ShowCardOverEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kShowCardOver;
    Card card = kNoCard;
    Seat seat = kNoSeat;

    bool operator==(const ShowCardOverEvent&) const = default;
};

// 56: groups laid down from a hand at the deal: 坎 (Kan, groups of 3) or 提龙 (Ti, groups of 4).
struct LayDownEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kSystemLayDown;
    Seat seat = kNoSeat;
    OperateType type = OperateType::None;
    std::uint8_t cardCount = 0;
    HandList cards{};

    bool operator==(const LayDownEvent&) const = default;
};

// 57: the payments of the lay-down just before.
struct LayDownScoreEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kSystemLayDownScore;
    Scores scores{};

    bool operator==(const LayDownScoreEvent&) const = default;
};

// 58: a 扫, 跑 or 提 made by the server.
struct SystemGroupEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kSystemGroup;
    Seat seat = kNoSeat;
    OperateType type = OperateType::None; // Sao, Pao or TiLong
    std::uint8_t cardCount = 0;           // cards taken from the hand for a new group; 0 when a group grows
    HandList cards{};
    Card operateCard = kNoCard;
    std::int32_t groupIndex = -1; // the group that grows to four, -1 for a new group
    std::uint8_t weiLevel = 0;    // a new 扫: the level it reaches
    Scores scores{};

    bool operator==(const SystemGroupEvent&) const = default;
};

// 59: a card is turned up from the wall in front of `seat`; the previous current card, if nobody took it, went to
// the discard row of discardSeat.
struct SendOneCardEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kSendOneCard;
    Card discardCard = kNoCard;
    Seat discardSeat = kNoSeat;
    Card card = kNoCard;
    Seat seat = kNoSeat;
    std::uint8_t leftCount = 0;
    std::uint8_t showMode = 0; // 0 face up and spoken, 1 face down and silent

    bool operator==(const SendOneCardEvent&) const = default;
};

// 60: this seat must play a card from its hand.
struct OutCardNotifyEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kOutCard;
    Seat seat = kNoSeat;

    bool operator==(const OutCardNotifyEvent&) const = default;
};

// 61: a seat played a card.
struct UserOutCardEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kOutCardResult;
    Card card = kNoCard;
    Seat seat = kNoSeat;

    bool operator==(const UserOutCardEvent&) const = default;
};

// 62: the operations offered to the receiving seat on the current card (one event per asked seat).
struct NotifyOperateEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kNotifyOperate;
    std::uint8_t canChi = 0;
    std::uint8_t canPeng = 0;
    std::uint8_t canHu = 0;

    bool operator==(const NotifyOperateEvent&) const = default;
};

// 63: a 吃 or 碰 was made.
struct OperateResultEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kUserOperate;
    Seat seat = kNoSeat;
    Seat provideSeat = kNoSeat;
    Card card = kNoCard;
    OperateType type = OperateType::None; // Chi or Peng
    std::uint8_t eatCount = 0;
    std::array<EatCombo, kMaxEatCombos> eat{};
    std::uint8_t removeCount = 0;
    std::array<Card, kMaxRemoveCards> removed{};
    std::uint8_t pengLevel = 0;
    std::uint8_t pengFull = 0;
    Scores scores{};

    bool operator==(const OperateResultEvent&) const = default;
};

// 64: this seat may declare 报警.
struct NotifyBaoJingEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kNotifyBaoJing;
    Seat seat = kNoSeat;

    bool operator==(const NotifyBaoJingEvent&) const = default;
};

// 65: a seat's 报警 answer.
struct BaoJingEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kBaoJing;
    Seat seat = kNoSeat;
    std::uint8_t flag = 0;

    bool operator==(const BaoJingEvent&) const = default;
};

// 66: the receiving seat may win on the banker's shown card (地胡).
struct NotifyWinEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kNotifyWin;
    std::uint8_t canHu = 0;

    bool operator==(const NotifyWinEvent&) const = default;
};

// 67: the round ended; scores are the whole round's result, group payments included.
struct RoundEndEvent
{
    static constexpr std::uint8_t kAssistantId = assistant::kRoundEnd;
    std::uint8_t ziMo = 0; // 1 when no seat's hand gave the winning card (a wall card or a deal-time win)
    Card huCard = kNoCard;
    Seat winSeat = kNoWinnerSeat;
    Seat provideSeat = kNoSeat;
    HuType huType = HuType::None;
    Scores scores{};

    bool operator==(const RoundEndEvent&) const = default;
};

using EventBody = std::variant<GameBeginEvent, SendCardEvent, HePaiEvent, FanPaiEvent, ShowCardEvent, ShowCardOverEvent,
                               LayDownEvent, LayDownScoreEvent, SystemGroupEvent, SendOneCardEvent, OutCardNotifyEvent,
                               UserOutCardEvent, NotifyOperateEvent, OperateResultEvent, NotifyBaoJingEvent,
                               BaoJingEvent, NotifyWinEvent, RoundEndEvent>;

struct Event
{
    Audience audience;
    EventBody body;

    std::uint8_t assistantId() const
    {
        return std::visit([](const auto& b) { return std::decay_t<decltype(b)>::kAssistantId; }, body);
    }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&body);
    }
    bool operator==(const Event&) const = default;
};

} // namespace velmora::server::game
