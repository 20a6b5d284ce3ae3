#include "games/quillmar/GameTableLogic.h"

#include "server/game/Combination.h"
#include "tests/support/EngineFeed.h"
#include "tests/support/TableTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Whole rounds of the reference server's game engine, four robots at the table, as the player at logic seat 2
// receives them. After every step of the play the table logic must agree with the engine: whose turn it is and what the
// player is offered, every seat's hand count, the player's cards, the discard rows, the groups and the running scores;
// the chi ways the table offers must be legal chis for the engine; and a station record taken in the middle of the
// round must restore the same table.

namespace {

using namespace velmora::test::table;
using namespace Quillmar;
namespace game = velmora::server::game;

constexpr game::Seat kPlayer = 2;

std::vector<std::uint8_t> sorted(std::vector<std::uint8_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::uint8_t> realCardsOf(const HandCardData& hand)
{
    std::vector<std::uint8_t> out;
    for (const auto& column : hand.bCardData) {
        for (std::uint8_t card : column) {
            if (IsRealCard(card)) {
                out.push_back(card);
            }
        }
    }
    return sorted(out);
}

// Every complete chi the table would send: the option, then its bi choices down to the last level.
std::vector<std::vector<EatCardData>> tableChis(const GameTableLogic& t)
{
    std::vector<std::vector<EatCardData>> out;
    for (int i = 0; i < t.iEatCount; ++i) {
        const CompareCardData& o = t.m_CompareCard[i];
        if (o.bBiCount1 == 0) {
            out.push_back({o.EatCard});
            continue;
        }
        for (int j = 0; j < o.bBiCount1; ++j) {
            const int second = t.m_GameLogic.iBiCount2[i][j];
            if (second == 0) {
                out.push_back({o.EatCard, o.BiCard1[j]});
            }
            for (int k = 0; k < second; ++k) {
                out.push_back({o.EatCard, o.BiCard1[j], o.BiCard2[j][k]});
            }
        }
    }
    return out;
}

class GameTableEngineRound : public TableTest
{
protected:
    void feedAll(const std::vector<velmora::test::enginefeed::WireMessage>& messages, std::size_t from)
    {
        for (std::size_t i = from; i < messages.size(); ++i) {
            feed(messages[i].assistantId, messages[i].body);
        }
    }

    // The table against the engine, after the events of one step.
    void compare(const game::Match& match, std::uint64_t seed)
    {
        const game::Round& round = *match.round();
        SCOPED_TRACE("seed " + std::to_string(seed));
        // At the round end the engine books the winning card and the group it makes into the winner's hand; the
        // table shows the hands as they were.
        if (round.over()) {
            return;
        }
        for (game::Seat s = 0; s < kSeatCount; ++s) {
            const game::SeatState& state = round.seatState(s);
            ASSERT_EQ(logic->m_GameLogic.bHandCount[s], state.hand.size()) << "hand count of seat " << int(s);
            ASSERT_EQ(
                std::vector<std::uint8_t>(logic->bDiscardList[s], logic->bDiscardList[s] + logic->bDiscardCount[s]),
                state.discards)
                << "discard row of seat " << int(s);
            const CArray<OperateCardData>& groups = logic->m_GameLogic.m_OperateCard[s];
            ASSERT_EQ(groups.GetSize(), static_cast<int>(state.groups.size())) << "groups of seat " << int(s);
            for (int g = 0; g < groups.GetSize(); ++g) {
                const OperateCardData& mine = groups.ElementAt(g);
                const game::Group& theirs = state.groups[static_cast<std::size_t>(g)];
                EXPECT_EQ(static_cast<std::int32_t>(mine.iOperateType), static_cast<std::int32_t>(theirs.type));
                EXPECT_EQ(mine.bOperateCard, theirs.card);
                EXPECT_EQ(mine.bCardCount, theirs.count);
            }
            EXPECT_EQ(logic->iTotalScore[s], state.score) << "running score of seat " << int(s);
        }
        EXPECT_EQ(realCardsOf(logic->m_GameLogic.m_HandCard[kPlayer]), sorted(round.seatState(kPlayer).hand.cards()));
        const std::uint8_t* list = logic->bHandList[kPlayer];
        EXPECT_EQ(sorted(std::vector<std::uint8_t>(list, list + logic->m_GameLogic.bHandCount[kPlayer])),
                  realCardsOf(logic->m_GameLogic.m_HandCard[kPlayer]))
            << "the flat list and the columns hold the same cards";

        const game::Question& q = round.question(kPlayer);
        if (!q.pending()) {
            return;
        }
        switch (q.kind) {
        case game::Question::Kind::Play:
            EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateOutCard);
            break;
        case game::Question::Kind::Claim:
            EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateAnswer);
            EXPECT_EQ(logic->bCanChi != 0, q.canChi);
            EXPECT_EQ(logic->bCanPeng != 0, q.canPeng);
            EXPECT_EQ(logic->bCanHu != 0, q.canHu);
            if (q.canChi) {
                checkChiWays(round);
            }
            break;
        case game::Question::Kind::ShowWin:
            EXPECT_EQ(logic->bOperateState, GameTableLogic::kOperateAnswer);
            EXPECT_EQ(logic->bCanHu, 1);
            break;
        default:
            break;
        }
    }

    // Every chi the table offers is one the engine takes.
    void checkChiWays(const game::Round& round)
    {
        logic->sendOperateMsg(OPERATE_CHI);
        ++chiOffers;
        const game::CardSet& hand = round.seatState(kPlayer).hand;
        for (const std::vector<EatCardData>& chi : tableChis(*logic)) {
            game::EatCombo combos[3];
            for (std::size_t k = 0; k < chi.size(); ++k) {
                combos[k] = {chi[k].bEQS, chi[k].bYWS, chi[k].bMixed, chi[k].bCenterCard};
            }
            EXPECT_TRUE(game::Combination::checkChi(hand, logic->bCurrentCard, combos, static_cast<int>(chi.size())))
                << "a chi of " << chi.size() << " combinations on " << hex(logic->bCurrentCard);
            ++chiWays;
        }
        ui.take();
    }

    // A second table that enters now: restored from the station record, it must show the table this one shows.
    void compareRestore(const game::Match& match)
    {
        RecordingTableUI restoredUi;
        GameTableLogic restored(&restoredUi, kDesk, true);
        restoredUi.logic = &restored;
        const game::StationView view = match.station(kPlayer);
        const std::vector<std::uint8_t> body = velmora::test::enginefeed::encodeStation(view);
        std::vector<std::uint8_t> copy = body;
        restored.dealGameStationResp(copy.data(), static_cast<int>(copy.size()));
        ++restores;
        EXPECT_EQ(restored.bGameStation, logic->bGameStation);
        EXPECT_EQ(restored.bBankerSeat, logic->bBankerSeat);
        EXPECT_EQ(restored.bLeftCount, logic->bLeftCount);
        // The robots answer the engine directly, not through the table: the live table still holds an offer its
        // player has answered, which the record no longer names. Offers are compared while they are pending.
        const bool asked = match.round()->question(kPlayer).pending();
        if (asked) {
            EXPECT_EQ(restored.bOperateState, logic->bOperateState);
        }
        for (int s = 0; s < kSeatCount; ++s) {
            EXPECT_EQ(restored.m_GameLogic.bHandCount[s], logic->m_GameLogic.bHandCount[s]);
            EXPECT_EQ(restored.iTotalScore[s], logic->iTotalScore[s]);
            const int live = logic->bDiscardCount[s];
            const int kept = std::min(live, kStationDiscardCards);
            EXPECT_EQ(hexList(restored.bDiscardList[s], restored.bDiscardCount[s]),
                      hexList(logic->bDiscardList[s] + (live - kept), kept));
            EXPECT_EQ(restored.m_GameLogic.m_OperateCard[s].GetSize(), logic->m_GameLogic.m_OperateCard[s].GetSize());
            const CArray<OperateCardData>& restoredGroups = restored.m_GameLogic.m_OperateCard[s];
            const CArray<OperateCardData>& liveGroups = logic->m_GameLogic.m_OperateCard[s];
            for (int g = 0; g < std::min(restoredGroups.GetSize(), liveGroups.GetSize()); ++g) {
                const OperateCardData& again = restoredGroups.ElementAt(g);
                const OperateCardData& shown = liveGroups.ElementAt(g);
                EXPECT_EQ(static_cast<std::int32_t>(again.iOperateType), static_cast<std::int32_t>(shown.iOperateType));
                EXPECT_EQ(again.bOperateCard, shown.bOperateCard);
                // The one difference the record cannot avoid: a peng whose face lies in its provider's row is shown
                // with two cards, since the record cannot tell the fourth copy there from a taken card still listed.
                const int provider = again.bProvideSeat;
                const bool faceInProviderRow =
                    provider < kSeatCount &&
                    std::find(restored.bDiscardList[provider],
                              restored.bDiscardList[provider] + restored.bDiscardCount[provider],
                              again.bOperateCard) != restored.bDiscardList[provider] + restored.bDiscardCount[provider];
                if (again.iOperateType == OPERATE_PENG && again.bCardCount == 2 && faceInProviderRow) {
                    continue;
                }
                EXPECT_EQ(again.bCardCount, shown.bCardCount) << "group " << g << " of seat " << s;
            }
        }
        // The same cards; the layout may differ, since a hand that loses cards keeps its columns until it is rebuilt.
        EXPECT_EQ(realCardsOf(restored.m_GameLogic.m_HandCard[kPlayer]),
                  realCardsOf(logic->m_GameLogic.m_HandCard[kPlayer]));
        // The card on the table matters while it can be taken (a taken card stays the table's last card until the
        // next one comes; the record then names none).
        const bool cardOnTable = view.lastMessage == ASS_SHOW_CARD || view.lastMessage == ASS_SEND_ONE_CARD ||
                                 view.lastMessage == ASS_OUT_CARD_RESULT;
        if (logic->bGameStation == GS_PLAYING && cardOnTable) {
            EXPECT_EQ(restored.bCurrentCard, logic->bCurrentCard);
        }
        if (logic->bGameStation == GS_PLAYING && asked) {
            EXPECT_EQ(restored.bCanChi, logic->bCanChi);
            EXPECT_EQ(restored.bCanPeng, logic->bCanPeng);
            EXPECT_EQ(restored.bCanHu, logic->bCanHu);
        }
    }

    int chiOffers = 0;
    int chiWays = 0;
    int restores = 0;
};

TEST_F(GameTableEngineRound, FollowsRobotRoundsOfTheReferenceEngine)
{
    constexpr std::uint64_t kRounds = 100;
    int messages = 0;
    for (std::uint64_t seed = 1; seed <= kRounds; ++seed) {
        logic->resetTableLogicData(false);
        int step = 0;
        const auto round = velmora::test::enginefeed::playRobotRound(
            seed, kPlayer,
            [&](const game::Match& match, const std::vector<velmora::test::enginefeed::WireMessage>& all,
                std::size_t from) {
                feedAll(all, from);
                compare(match, seed);
                // The restore is compared where the player is not in the middle of choosing a chi.
                if (++step % 7 == 0 && match.roundRunning()) {
                    compareRestore(match);
                }
            });
        messages += static_cast<int>(round.messages.size());
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(logic->bGameStation, GS_FREE) << "seed " << seed << ": the round end reached the table";
        ui.take();
    }
    RecordProperty("messages", messages);
    RecordProperty("chiOffers", chiOffers);
    RecordProperty("chiWays", chiWays);
    RecordProperty("restores", restores);
    EXPECT_GT(chiOffers, 0) << "the rounds offered the player no chi: the chi check saw nothing";
    EXPECT_GT(restores, 0);
}

} // namespace
