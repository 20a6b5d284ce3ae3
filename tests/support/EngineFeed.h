/*
 * Turns the moves of a seeded match into message bodies for one seat. encode() maps one event to a
 * WireMessage, appendFor() runs it over those events whose audience includes the seat, and
 * playRobotRound() drives a full round through appendFor(), with robots choosing the moves.
 * encodeStation() is a separate path from a StationView snapshot to the bytes of one record, with
 * no id attached. The functions share no state: results are returned or appended to the caller's
 * vector.
 */
#pragma once
// The reference server's game engine as a source of real rounds for the table logic: the events one seat receives,
// encoded as the game records the room server sends (the client's wire layout), and the station record of a seat.
// The table logic's engine-round suite and its benchmark feed these bodies to GameTableLogic.
//
// Encoding: each engine event is one message under main id 180 with the event's assistant id; its fields are copied
// into the client's record field by field (the engine uses the client's numbering for cards, seats and types).
//
// Thread safety: plain functions and values.

#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"
#include "server/game/GameEvent.h"
#include "server/game/Match.h"
#include "server/game/Robot.h"
#include "server/game/StationView.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace velmora::test::enginefeed {

namespace game = velmora::server::game;

// The main id is not stored, since the event messages share one; body holds the record's bytes
// alone, without a message head.
struct WireMessage
{
    std::uint32_t assistantId = 0;
    std::vector<std::uint8_t> body;
};

template <class Record>
WireMessage messageOf(std::uint32_t assistantId, const Record& record)
{
    // The bytes are copied into a vector of their own, so the message stays valid after the
    // record, a local or a temporary in encode(), is gone.
    const auto bytes = Quillmar::RecordBytes(record);
    return {assistantId, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Both sides must hold at least kSeatCount elements, as no size is checked here. Assigning element
// by element lets the two sides differ in container and number type, which a raw byte copy would
// not.
template <class Scores, class Target>
void copyScores(const Scores& from, Target& to)
{
    for (int i = 0; i < Quillmar::kSeatCount; ++i) {
        to[i] = from[static_cast<std::size_t>(i)];
    }
}

inline Quillmar::EatCardData eatOf(const game::EatCombo& c)
{
    Quillmar::EatCardData e;
    e.bEQS = c.eqs;
    e.bYWS = c.yws;
    e.bMixed = c.mixed;
    e.bCenterCard = c.center;
    return e;
}

// The body of one event, as the room server sends it.
inline WireMessage encode(const game::Event& event)
{
    using namespace Quillmar;
    // The lambda is instantiated once for each event type, and if constexpr discards the branches
    // of the other types. That is why a branch may use fields that only its own event has.
    return std::visit(
        [](const auto& e) -> WireMessage {
            using T = std::decay_t<decltype(e)>;
            // The id belongs to the event's type, not to its value, so an event type without
            // kAssistantId does not compile.
            const std::uint32_t id = T::kAssistantId;
            if constexpr (std::is_same_v<T, game::GameBeginEvent>) {
                // Braces fill a record by position, here and in the other short branches. The
                // values must follow the order of the record's fields: two swapped values of the
                // same type would still compile and reach the client in the wrong places.
                return messageOf(id, CMD_S_GameBegin{e.banker, e.bankerCount});
            } else if constexpr (std::is_same_v<T, game::SendCardEvent>) {
                CMD_S_SendCard r;
                for (int s = 0; s < kSeatCount; ++s) {
                    r.bCardCount[s] = e.counts[static_cast<std::size_t>(s)];
                    // The copy runs to the end of the engine's hand, whatever counts[s] says, so
                    // the record's row must have room for all of it.
                    std::copy(e.hands[static_cast<std::size_t>(s)].begin(), e.hands[static_cast<std::size_t>(s)].end(),
                              r.bCardList[s]);
                }
                return messageOf(id, r);
            } else if constexpr (std::is_same_v<T, game::HePaiEvent>) {
                return messageOf(id, CMD_S_HePai{e.seat, e.flag});
            } else if constexpr (std::is_same_v<T, game::FanPaiEvent>) {
                return messageOf(id, CMD_S_FanPai{e.seat, e.flag});
            } else if constexpr (std::is_same_v<T, game::ShowCardEvent>) {
                return messageOf(id, CMD_S_ShowCard{e.card, e.seat, e.leftCount});
            } else if constexpr (std::is_same_v<T, game::ShowCardOverEvent>) {
                return messageOf(id, CMD_S_ShowCardOver{e.card, e.seat});
            } else if constexpr (std::is_same_v<T, game::LayDownEvent>) {
                CMD_S_SystemLKResult r;
                r.bSeatNo = e.seat;
                // The engine's number goes out unchanged, with no mapping table between the two
                // enumerations. Renumbering either side would change what the client reads.
                r.iOperateType = static_cast<std::int32_t>(e.type);
                r.bCardCount = e.cardCount;
                std::copy(e.cards.begin(), e.cards.end(), r.bCardList);
                return messageOf(id, r);
            } else if constexpr (std::is_same_v<T, game::LayDownScoreEvent>) {
                CMD_S_SystemLKScore r;
                copyScores(e.scores, r.iScore);
                return messageOf(id, r);
            } else if constexpr (std::is_same_v<T, game::SystemGroupEvent>) {
                // Scores travel inside this record, while a lay-down leaves them to its own score
                // message.
                CMD_S_SystemWPTResult r;
                r.bSeatNo = e.seat;
                r.iOperateType = static_cast<std::int32_t>(e.type);
                r.bCardCount = e.cardCount;
                std::copy(e.cards.begin(), e.cards.end(), r.bCardList);
                r.bOperateCard = e.operateCard;
                r.iGroupIndex = e.groupIndex;
                r.bWeiLevel = e.weiLevel;
                copyScores(e.scores, r.iScore);
                return messageOf(id, r);
            } else if constexpr (std::is_same_v<T, game::SendOneCardEvent>) {
                // The discarded card and its seat come first, then the new card and its seat; both
                // pairs have the same shape and are easy to swap.
                return messageOf(
                    id, CMD_S_SendOneCard{e.discardCard, e.discardSeat, e.card, e.seat, e.leftCount, e.showMode});
            } else if constexpr (std::is_same_v<T, game::OutCardNotifyEvent>) {
                return messageOf(id, CMD_S_OutCardNotify{e.seat});
            } else if constexpr (std::is_same_v<T, game::UserOutCardEvent>) {
                // Only the card and the seat come from the event; the third field is a constant 0.
                return messageOf(id, CMD_S_UserOutCard{e.card, e.seat, 0});
            } else if constexpr (std::is_same_v<T, game::NotifyOperateEvent>) {
                return messageOf(id, CMD_S_NotifyOperate{e.canChi, e.canPeng, e.canHu});
            } else if constexpr (std::is_same_v<T, game::OperateResultEvent>) {
                CMD_S_OperateResult r;
                r.bSeatNo = e.seat;
                r.bProvideSeat = e.provideSeat;
                r.bOperateCard = e.card;
                r.iOperateType = static_cast<std::int32_t>(e.type);
                r.bEatCount = e.eatCount;
                // All kMaxEatCount slots are written, not just the first eatCount, so the slots
                // beyond it carry whatever the event holds there.
                for (int k = 0; k < kMaxEatCount; ++k) {
                    r.EatCard[k] = eatOf(e.eat[static_cast<std::size_t>(k)]);
                }
                r.bRemoveCount = e.removeCount;
                std::copy(e.removed.begin(), e.removed.end(), r.bRemoveList);
                r.bPengLevel = e.pengLevel;
                r.bPengFull = e.pengFull;
                copyScores(e.scores, r.iScore);
                return messageOf(id, r);
            } else if constexpr (std::is_same_v<T, game::NotifyBaoJingEvent>) {
                return messageOf(id, CMD_S_NotifyBaoJing{e.seat});
            } else if constexpr (std::is_same_v<T, game::BaoJingEvent>) {
                return messageOf(id, CMD_S_BaoJing{e.seat, e.flag});
            } else if constexpr (std::is_same_v<T, game::NotifyWinEvent>) {
                // The empty braces give the second field its default value, as only canHu is taken
                // from the event.
                return messageOf(id, CMD_S_NotifyWin{e.canHu, {}});
            } else {
                // The last branch takes whatever type is left. The assertion makes a new event
                // type without a branch a compile error, where it would otherwise be treated as a
                // round end.
                static_assert(std::is_same_v<T, game::RoundEndEvent>);
                CMD_S_RoundEnd r;
                r.bZiMo = e.ziMo;
                r.bHuCard = e.huCard;
                r.bWinSeat = e.winSeat;
                r.bProvideSeat = e.provideSeat;
                r.iHuType = static_cast<std::int32_t>(e.huType);
                copyScores(e.scores, r.iScore);
                return messageOf(id, r);
            }
        },
        event.body);
}

// The events of `events` that `seat` receives, encoded, appended to `out`.
inline void appendFor(game::Seat seat, const std::vector<game::Event>& events, std::vector<WireMessage>& out)
{
    // Earlier content of out is kept and the engine's order is preserved, so repeated calls build
    // one continuous stream. Events for other seats leave no gap or placeholder, and a call may
    // add nothing.
    for (const game::Event& e : events) {
        if (e.audience.includes(seat)) {
            out.push_back(encode(e));
        }
    }
}

// The station record of a seat (main 150 / assistant 2), with the discard rows cut to their last 20 cards.
inline std::vector<std::uint8_t> encodeStation(const game::StationView& v)
{
    using namespace Quillmar;
    // Generic because the three station records are separate types that share these field names.
    auto head = [&v](auto& r) {
        r.bGameStation = static_cast<std::uint8_t>(v.station);
        copyScores(v.totals, r.iTotalScore);
    };
    auto bytesOf = [](const auto& r) {
        const auto bytes = RecordBytes(r);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    switch (v.station) {
    case game::GameStation::SendCard: {
        CMD_S_StationSendCard r;
        head(r);
        r.iBankerSeat = v.banker;
        r.bBankerCount = v.bankerCount;
        r.bLeftCount = v.leftCount;
        for (int s = 0; s < kSeatCount; ++s) {
            r.bCardCount[s] = v.handCount[static_cast<std::size_t>(s)];
            std::copy(v.hands[static_cast<std::size_t>(s)].begin(), v.hands[static_cast<std::size_t>(s)].end(),
                      r.bCardList[s]);
        }
        r.iNextStep = v.nextStep;
        return bytesOf(r);
    }
    case game::GameStation::Playing: {
        CMD_S_StationPlaying r;
        head(r);
        r.iBankerSeat = v.banker;
        r.bBankerCount = v.bankerCount;
        r.iCurrentSeat = v.currentSeat;
        r.iLastMessage = v.lastMessage;
        r.bCanChi = v.canChi;
        r.bCanPeng = v.canPeng;
        r.bCanHu = v.canHu;
        r.bCurrentCard = v.currentCard;
        r.bLeftCount = v.leftCount;
        for (int s = 0; s < kSeatCount; ++s) {
            const auto i = static_cast<std::size_t>(s);
            r.bCardCount[s] = v.handCount[i];
            std::copy(v.hands[i].begin(), v.hands[i].end(), r.bCardList[s]);
            const auto& row = v.discards[i];
            // Taking the smaller value keeps end() - keep inside the row. With a limit of 20, a
            // row of 25 is copied from index 5 on, and a row of 7 is copied whole.
            const std::size_t keep = std::min<std::size_t>(row.size(), kStationDiscardCards);
            r.bDiscardCount[s] = static_cast<std::uint8_t>(keep);
            std::copy(row.end() - static_cast<std::ptrdiff_t>(keep), row.end(), r.bDiscardList[s]);
            // Groups past the limit are dropped from the end, whereas discards are dropped from
            // the front. The count sent is the number written, so it never points past the filled
            // slots.
            const std::size_t groups = std::min<std::size_t>(v.groups[i].size(), kStationGroups);
            r.bGroupCount[s] = static_cast<std::uint8_t>(groups);
            for (std::size_t g = 0; g < groups; ++g) {
                const game::GroupRecord& from = v.groups[i][g];
                OperateCardData& to = r.Group[s][g];
                to.bOperateCard = from.operateCard;
                to.iOperateType = static_cast<std::int32_t>(from.type);
                to.bCardCount = from.cardCount;
                std::copy(from.cards.begin(), from.cards.end(), to.bCardList);
                to.bReserved = 0;
                to.bProvideSeat = from.provideSeat;
            }
        }
        return bytesOf(r);
    }
    // Stations other than SendCard and Playing carry just the station number and the total scores.
    default: {
        CMD_S_StationHead r;
        head(r);
        return bytesOf(r);
    }
    }
}

// One whole round of four robots, as `seat` receives it. `afterEach(events)` (optional) runs after the events of
// each step have been appended, before the next move.
struct RobotRound
{
    std::vector<WireMessage> messages;
    // Counts applied actions, not the start of the round, so afterEach runs moves + 1 times.
    int moves = 0;
};

// afterEach receives the match, the whole message list so far and the index of the first message
// of the current step.
template <class AfterEach>
RobotRound playRobotRound(std::uint64_t seed, game::Seat seat, AfterEach&& afterEach)
{
    RobotRound out;
    game::Match match(game::MatchOptions{}, seed);
    // Four consecutive seeds per round keep the robots of neighbouring rounds apart: seed 3 gives
    // 13 to 16, seed 4 gives 17 to 20.
    std::array<game::Robot, game::kSeatCount> robots{game::Robot(seed * 4 + 1), game::Robot(seed * 4 + 2),
                                                     game::Robot(seed * 4 + 3), game::Robot(seed * 4 + 4)};
    std::size_t from = 0;
    appendFor(seat, match.startRound(), out.messages);
    afterEach(match, out.messages, from);
    from = out.messages.size();
    while (match.roundRunning()) {
        // Fetched anew on each turn and used only up to apply(), which moves the match on.
        const game::Round& round = *match.round();
        // If several seats wait, only the front one acts in this step; the loop then asks again
        // who is waiting. front() needs a non-empty list, so a running round must have a waiting
        // seat.
        const game::Seat s = round.waitingSeats().front();
        const game::Action a = robots[s].choose(round.view(s), round.legalActions(s));
        game::ApplyResult result = match.apply(s, a);
        appendFor(seat, result.events, out.messages);
        ++out.moves;
        afterEach(match, out.messages, from);
        // Moved on only after the callback, so that the callback sees where its step began. With
        // 12 messages before a step that adds 3, it gets 12 and finds the new ones at 12 to 14;
        // from then becomes 15. If from equals the list's size, the step sent this seat nothing.
        from = out.messages.size();
    }
    return out;
}

inline RobotRound playRobotRound(std::uint64_t seed, game::Seat seat)
{
    return playRobotRound(seed, seat, [](const game::Match&, const std::vector<WireMessage>&, std::size_t) {});
}

} // namespace velmora::test::enginefeed
