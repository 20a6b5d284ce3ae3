#pragma once
// The game engine of one round (one hand) at a table of four seats: the deal, the deal-time questions (和牌 /
// 翻牌 / 地胡 on the shown card), the lay-down of 坎 and 提龙, turns, claims and their priority, the compulsory
// 扫/跑/提, 吃 with 比, 碰, 报警, 胡, and the round end with its scores.
//
// Event driven and deterministic: start() and every apply() return the ordered events to send (each for its
// audience); the engine then waits for the seats that questions() marks as pending. Nothing here knows sockets,
// clocks or time-outs: the server adds time-outs and answers for a silent seat with defaultAction().
//
// An illegal move is refused with a reason and changes nothing.
//
// Thread safety: distinct objects: safe; shared objects: unsafe (one table, one thread).

#include "server/game/Combination.h"
#include "server/game/Deal.h"
#include "server/game/GameAction.h"
#include "server/game/GameEvent.h"
#include "server/game/GameOptions.h"
#include "server/game/SeatState.h"
#include "server/game/StationView.h"
#include "server/game/WinEvaluator.h"

#include <array>
#include <optional>
#include <vector>

namespace velmora::server::game {

struct RoundSetup
{
    GameOptions options;
    Seat banker = 0;
    std::uint8_t bankerCount = 1; // rounds in a row this seat is banker, this one included (shown as "x%d")
    int bankerWinStreak = 0;      // the banker's consecutive wins as banker before this round (连中)
    DealSpec deal;                // must be valid()
};

// A round taken up in the middle of play (tests, replays): every seat's cards and groups, the wall, and whose step
// comes next. The cards must account for the whole deck.
struct SeatPosition
{
    std::vector<Card> hand;
    std::vector<Group> groups;
    std::vector<Card> discards;
    std::vector<Card> deadFaces;
    bool tookCard = true;
    bool baoJingAsked = false;
    std::int64_t score = 0; // group payments of the round so far
};

struct Position
{
    enum class Next : std::uint8_t
    {
        Turn, // `seat` turns the next wall card
        Play, // `seat` plays a card from its hand
    };
    GameOptions options;
    Seat banker = 0;
    std::uint8_t bankerCount = 1;
    int bankerWinStreak = 0;
    std::array<SeatPosition, kSeatCount> seats{};
    std::vector<Card> wall; // wall[0] is turned first
    Next next = Next::Turn;
    Seat seat = 0;
    bool bankerHasDiscarded = true;
};

struct RoundResult
{
    bool drawn = false;    // 荒庄
    bool dealTime = false; // 天胡, 小七对, 双龙 or 地胡 on the shown card
    Win win;               // when not drawn
    Scores scores{};       // the whole round: group payments and the win
};

struct ApplyResult
{
    Refusal refusal = Refusal::None;
    std::vector<Event> events;
    bool ok() const { return refusal == Refusal::None; }
};

class Round
{
public:
    explicit Round(const RoundSetup& setup);
    // A round at a position; nothing when the cards do not make exactly one deck or a seat is out of range.
    static std::optional<Round> fromPosition(const Position& position);

    // Deals (or takes up the position) and runs until the first question. Call once.
    std::vector<Event> start();
    // One seat's move. Refused moves change nothing and return no events.
    ApplyResult apply(Seat seat, const Action& action);

    bool started() const { return phase_ != Phase::NotStarted; }
    bool over() const { return phase_ == Phase::Over; }
    const RoundResult& result() const { return result_; }

    // What each seat is asked now; pending() seats are the ones the engine waits for.
    const Question& question(Seat seat) const { return questions_[seat]; }
    std::vector<Seat> waitingSeats() const;
    bool waiting() const { return !waitingSeats().empty(); }
    // Every legal answer of a seat to its pending question (empty when it is asked nothing). The default comes
    // first.
    std::vector<Action> legalActions(Seat seat) const;
    // The answer for a seat that does not answer in time: pass / decline, or its first card in byte order.
    Action defaultAction(Seat seat) const;

    // The station record of a seat that (re)enters now.
    StationView station(Seat seat) const;
    // What the seat knows (its own hand; the table).
    SeatView view(Seat seat) const;

    // Copies of each face in hands, groups, discard rows, the wall and the card on the table (4 each, always).
    std::array<int, kFaceCount> census() const;
    // The whole state of a seat, concealed cards included: for the server's bookkeeping and for tests, never to be
    // sent to another seat.
    const SeatState& seatState(Seat seat) const { return seats_[seat]; }
    Seat banker() const { return banker_; }
    int wallCount() const { return static_cast<int>(wall_.size() - wallNext_); }
    Card currentCard() const { return current_; }
    const GameOptions& options() const { return options_; }

private:
    enum class Phase : std::uint8_t
    {
        NotStarted,
        HePai,
        FanPai,
        ShowWin,
        Play,
        Claim,
        BaoJing,
        Over,
    };
    enum class AfterBaoJing : std::uint8_t
    {
        ResolveDiscard,
        DealQueue,
    };
    // The claims on the current card.
    struct Claim
    {
        bool compulsoryFirst = false; // the turner's own 扫/提 (step A); only its win is asked
        OperateType compulsory = OperateType::None;
        int compulsoryGroup = -1;
        std::array<std::optional<Win>, kSeatCount> wins{};
        std::array<Seat, kSeatCount> order{}; // claim order from the exposing seat
        int orderCount = 0;
        Seat pao = kNoSeat;
        int paoGroup = -1;
        bool paoOnPeng = false;
        Seat peng = kNoSeat;
        std::array<std::optional<ChiOption>, kSeatCount> chosenChi{};
    };

    Round() = default;

    void emit(Audience to, EventBody body);
    void emitAll(EventBody body) { emit(Audience::everyone(), std::move(body)); }
    void ask(Seat seat, Question::Kind kind, bool chi = false, bool peng = false, bool hu = false);
    void clearQuestions();
    bool forced() const { return options_.huMode == HuMode::Forced; }
    WinContext context() const;
    void pay(const Scores& delta);

    // Deal and deal-time questions.
    void dealQuestions();
    void onHePai(bool accept);
    void onFanPaiDone();
    void showCard();
    void onShowWinDone();
    void showCardOver();
    void layDown();
    void nextDealBaoJing();
    Scores dealSettlement(bool bankerTakesShown) const;
    void finishDealWin(Seat seat, HuType type, Card card, Seat provider, bool bankerTakesShown);

    // Play.
    void startPlay(Seat seat);
    void onPlay(Seat seat, Card card);
    void turn(Seat seat, Card previous, Seat previousSeat);
    void resolveCurrent();
    void grantClaims();
    void makeCompulsory();
    void makePao();
    void makePeng(Seat seat);
    void makeChi(Seat seat, const ChiOption& option);
    void toDiscardRow();
    void afterQuad(Seat seat);
    bool askBaoJing(Seat seat, AfterBaoJing after);
    void finishWin(const Win& win);
    void finishDraw();

    Refusal check(Seat seat, const Action& action, std::optional<ChiOption>* chi) const;

    GameOptions options_;
    Seat banker_ = 0;
    std::uint8_t bankerCount_ = 1;
    int streak_ = 0;
    std::array<SeatState, kSeatCount> seats_{};
    std::array<CardSet, kSeatCount> dealt_{}; // the dealt hands, for the deal-time questions
    std::array<DealWin, kSeatCount> dealWins_{};
    std::vector<Card> wall_;
    std::size_t wallNext_ = 0;
    Phase phase_ = Phase::NotStarted;
    std::array<Question, kSeatCount> questions_{};
    std::array<Action, kSeatCount> answers_{};
    std::optional<Position> position_; // a round taken up at a position starts from it

    Card current_ = kNoCard; // the card on the table (turned, played or shown), until it lies somewhere
    Seat currentSeat_ = kNoSeat;
    bool currentFromWall_ = false;
    Card shown_ = kNoCard;
    bool bankerDiscarded_ = false;
    bool bankerFirstDiscard_ = false; // the current card is the banker's first discard
    std::int32_t lastMessage_ = 0;
    Claim claim_;
    AfterBaoJing afterBaoJing_ = AfterBaoJing::ResolveDiscard;
    std::vector<Seat> dealBaoJing_;
    RoundResult result_;
    std::vector<Event>* out_ = nullptr; // the event list of the running start()/apply(), valid only during it
};

} // namespace velmora::server::game
