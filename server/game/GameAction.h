#pragma once
// What a seat does (the client's moves 52, 53, 60, 63 and 65 as the engine sees them), what the engine asks each
// seat, and why a move is refused.
//
// Thread safety: plain values.

#include "server/game/Combination.h"
#include "server/game/GameConstants.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::server::game {

enum class ActionKind : std::uint8_t
{
    HePai,   // 52: the banker's he-pai decision (flag)
    FanPai,  // 53: a non-banker's fan-pai decision (flag)
    Play,    // 60: play `card` from the hand
    Pass,    // 63 type 1: decline the offered operations
    Chi,     // 63 type 2: the combinations in `eat`
    Peng,    // 63 type 3
    Hu,      // 63 type 4
    BaoJing, // 65: the 报警 answer (flag)
};

struct Action
{
    ActionKind kind = ActionKind::Pass;
    Card card = kNoCard;   // Play: the card; Chi: the current card (0 is accepted as "the current card")
    std::uint8_t flag = 0; // HePai, FanPai, BaoJing: 1 accept, 0 decline
    std::uint8_t eatCount = 0;
    std::array<EatCombo, kMaxEatCombos> eat{};

    static Action hePai(bool accept) { return {ActionKind::HePai, kNoCard, static_cast<std::uint8_t>(accept)}; }
    static Action fanPai(bool accept) { return {ActionKind::FanPai, kNoCard, static_cast<std::uint8_t>(accept)}; }
    static Action baoJing(bool yes) { return {ActionKind::BaoJing, kNoCard, static_cast<std::uint8_t>(yes)}; }
    static Action play(Card c) { return {ActionKind::Play, c}; }
    static Action pass() { return {ActionKind::Pass}; }
    static Action peng() { return {ActionKind::Peng}; }
    static Action hu() { return {ActionKind::Hu}; }
    static Action chi(Card c, const std::array<EatCombo, kMaxEatCombos>& combos, int count)
    {
        Action a{ActionKind::Chi, c};
        a.eat = combos;
        a.eatCount = static_cast<std::uint8_t>(count);
        return a;
    }

    bool operator==(const Action& other) const = default;
};

// What the engine is waiting for from one seat.
struct Question
{
    enum class Kind : std::uint8_t
    {
        None,
        HePai,   // the banker's he-pai (和牌) question
        FanPai,  // a non-banker's fan-pai (翻牌) question
        ShowWin, // may win on the banker's shown card (地胡), asked with 66
        Play,    // must play a card (60)
        Claim,   // may 吃 / 碰 / 胡 the current card (62)
        BaoJing, // may declare 报警 (64)
    };
    Kind kind = Kind::None;
    bool canChi = false;
    bool canPeng = false;
    bool canHu = false;
    bool answered = false;

    bool pending() const { return kind != Kind::None && !answered; }
};

enum class Refusal : std::uint8_t
{
    None,
    RoundOver,       // the round has ended (or not started)
    BadSeat,         // not a seat of the table
    NotAsked,        // the seat is asked nothing now
    AlreadyAnswered, // the seat has answered this question
    WrongAnswer,     // the move does not answer the question asked
    NotOffered,      // 吃/碰/胡 was not offered to the seat
    CardNotInHand,   // the card to play is not in the concealed hand
    WrongCard,       // the move names another card than the current one
    IllegalChi,      // the combinations are not a legal chi of the current card (or break the 比 rule)
    NoCardLeft,      // the 吃 would leave no card to play
};

constexpr std::string_view refusalText(Refusal r)
{
    switch (r) {
    case Refusal::None:
        return "accepted";
    case Refusal::RoundOver:
        return "no round is running";
    case Refusal::BadSeat:
        return "no such seat";
    case Refusal::NotAsked:
        return "the seat is asked nothing now";
    case Refusal::AlreadyAnswered:
        return "the seat has already answered";
    case Refusal::WrongAnswer:
        return "the move does not answer the question";
    case Refusal::NotOffered:
        return "the operation was not offered";
    case Refusal::CardNotInHand:
        return "the card is not in the hand";
    case Refusal::WrongCard:
        return "the move names another card";
    case Refusal::IllegalChi:
        return "not a legal chi of the current card";
    case Refusal::NoCardLeft:
        return "the chi would leave no card to play";
    }
    return "refused";
}

} // namespace velmora::server::game
