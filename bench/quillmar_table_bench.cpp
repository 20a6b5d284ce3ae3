// Speed of the card game's table logic on the UI thread: a whole round's game messages as one seat receives them.
//
//   BM_RoundMessages/Plain    every message of a round (reference engine, four robots, 32 different rounds) through
//                             GameTableLogic::dealGameMessage, with a table that draws nothing: size tests, bound
//                             checks, hands, columns, rows, groups, scores and every callback call
//   BM_RoundMessages/PressingChi   the same, the player pressing chi on every chi offer (the chi/bi search of the card
//                             rules runs each time)
//   BM_ReadRoundBodies        the floor measured in the same run: the same bodies only size-checked and copied into a
//                             record, what any handling of them cannot avoid; the ratio of BM_RoundMessages to it is
//                             the table's own cost per byte received
//   BM_StationRestore         one station record of play (taken in the middle of a round) restored
//
// The chi/bi search on the worst hand there is is measured by bench/quillmar_rules_bench (BM_TrackOutEatCardList/0).
// Run the release build: build/release/bench/quillmar_table_bench

#include "games/quillmar/EmptyGameTableUI.h"
#include "games/quillmar/GameTableLogic.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "tests/support/EngineFeed.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Quillmar;

constexpr std::uint8_t kSeat = 2;
constexpr int kRounds = 32;

class BenchTable final : public EmptyGameTableUI
{
public:
    // A player who presses chi whenever it is offered.
    bool pressChi = false;
    void onShowOperateBtnCallback(bool chi, bool, bool) override { chiOffered = chi; }
    bool chiOffered = false;
};

const std::vector<std::vector<velmora::test::enginefeed::WireMessage>>& Rounds()
{
    static const auto rounds = [] {
        std::vector<std::vector<velmora::test::enginefeed::WireMessage>> out;
        for (std::uint64_t seed = 1; out.size() < kRounds; ++seed) {
            out.push_back(velmora::test::enginefeed::playRobotRound(seed, kSeat).messages);
        }
        return out;
    }();
    return rounds;
}

// The player at seat 2 of desk 0, three others at the desk; the room session is not connected (nothing reaches a
// server).
struct Table
{
    Table()
    {
        QM::QMRoomLogic::getInstance()->ownUser().userId = 1 + kSeat;
        for (std::uint8_t s = 0; s < kSeatCount; ++s) {
            QM::tagUserInfoStruct user;
            std::memset(&user, 0, sizeof user);
            user.userId = 1 + s;
            user.deskNo = 0;
            user.deskStation = s;
            user.userState = QM::USER_STATE_PLAYING;
            QM::QMUserInfoModule::getInstance()->updateUser(&user);
        }
        logic = std::make_unique<GameTableLogic>(&ui, 0, false);
        ui.attach(logic.get());
    }
    BenchTable ui;
    std::unique_ptr<GameTableLogic> logic;
};

void playRound(Table& t, const std::vector<velmora::test::enginefeed::WireMessage>& round)
{
    t.logic->resetTableLogicData(false);
    QM::tagNetMessageHead head{};
    head.bMainID = kGameNotifyMainId;
    for (const velmora::test::enginefeed::WireMessage& m : round) {
        head.bAssistantID = m.assistantId;
        t.logic->dealGameMessage(&head, const_cast<std::uint8_t*>(m.body.data()), static_cast<int>(m.body.size()));
        if (t.ui.pressChi && t.ui.chiOffered && t.logic->bOperateState == GameTableLogic::kOperateAnswer) {
            t.logic->sendOperateMsg(OPERATE_CHI);
            t.ui.chiOffered = false;
        }
    }
}

void RoundCounters(benchmark::State& state, std::int64_t messages, std::int64_t bytes)
{
    state.counters["rounds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}

void BM_RoundMessages(benchmark::State& state, bool pressChi)
{
    const auto& rounds = Rounds();
    Table table;
    table.ui.pressChi = pressChi;
    std::int64_t messages = 0;
    std::int64_t bytes = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& round = rounds[next++ % rounds.size()];
        playRound(table, round);
        messages += static_cast<std::int64_t>(round.size());
        for (const auto& m : round) {
            bytes += static_cast<std::int64_t>(m.body.size());
        }
        benchmark::DoNotOptimize(table.logic->iTotalScore);
    }
    RoundCounters(state, messages, bytes);
}
BENCHMARK_CAPTURE(BM_RoundMessages, Plain, false);
BENCHMARK_CAPTURE(BM_RoundMessages, PressingChi, true);

void BM_ReadRoundBodies(benchmark::State& state)
{
    const auto& rounds = Rounds();
    std::uint8_t record[sizeof(CMD_S_StationPlaying)];
    std::int64_t messages = 0;
    std::int64_t bytes = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& round = rounds[next++ % rounds.size()];
        for (const velmora::test::enginefeed::WireMessage& m : round) {
            if (AcceptsServerBody(m.assistantId, m.body.size())) {
                std::memcpy(record, m.body.data(), m.body.size());
                benchmark::DoNotOptimize(record);
            }
        }
        messages += static_cast<std::int64_t>(round.size());
        for (const auto& m : round) {
            bytes += static_cast<std::int64_t>(m.body.size());
        }
    }
    RoundCounters(state, messages, bytes);
}
BENCHMARK(BM_ReadRoundBodies);

void BM_StationRestore(benchmark::State& state)
{
    // A record of play halfway through the first round.
    std::vector<std::uint8_t> station;
    int step = 0;
    velmora::test::enginefeed::playRobotRound(
        1, kSeat, [&](const velmora::server::game::Match& match, const auto&, std::size_t) {
            if (++step == 20 && match.roundRunning()) {
                station = velmora::test::enginefeed::encodeStation(match.station(kSeat));
            }
        });
    Table table;
    std::vector<std::uint8_t> body = station;
    for (auto _ : state) {
        table.logic->dealGameStationResp(body.data(), static_cast<int>(body.size()));
        benchmark::DoNotOptimize(table.logic->bGameStation);
    }
    state.SetLabel(station.size() == sizeof(CMD_S_StationPlaying) ? "playing record" : "no playing record");
}
BENCHMARK(BM_StationRestore);

} // namespace
