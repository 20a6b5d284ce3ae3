/*
 * Pins down the byte layout of the messages exchanged between the game engine and the client.
 * Engine events, station views and the room tally are encoded, and the results are checked for
 * total size and for single bytes or little-endian numbers at offsets written out by hand. In the
 * other direction, client bodies are decoded into actions or refused with a reason. The last
 * checks compare the engine's constants with those of the client's headers, as the encoded numbers
 * only make sense if both agree. No server runs here: every test calls GameWire directly.
 */
#include "server/room/GameWire.h"

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/GameMessage.h"
#include "games/quillmar/GameStation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velmora::server {
namespace {

namespace G = velmora::server::game;
namespace Q = Quillmar;

// Goes from the highest byte down, so the byte at the offset ends up lowest. The value is built
// unsigned and converted at the end: eight bytes of 0xFF become -1. The caller must make sure that
// eight bytes follow the offset.
std::int64_t i64At(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = v << 8 | b[offset + static_cast<std::size_t>(i)];
    }
    return static_cast<std::int64_t>(v);
}

// Each byte is widened to 32 unsigned bits before it is shifted. Otherwise a top byte of 0x80 or
// more would be shifted into the sign bit of an int.
std::int32_t i32At(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    return static_cast<std::int32_t>(std::uint32_t(b[offset]) | std::uint32_t(b[offset + 1]) << 8 |
                                     std::uint32_t(b[offset + 2]) << 16 | std::uint32_t(b[offset + 3]) << 24);
}

// Wraps a body for encoding. The tests look only at the id and the bytes, so one audience does for
// all of them.
G::Event everyone(G::EventBody body)
{
    return G::Event{G::Audience::everyone(), std::move(body)};
}

TEST(GameWire, EveryEventHasTheSizeOfTheClientsRecord)
{
    // Default values are enough, as a message's size does not depend on its contents. The list is
    // kept by hand: a new event type is covered only once it is added here.
    const std::vector<G::Event> events = {
        everyone(G::GameBeginEvent{}),     everyone(G::SendCardEvent{}),      everyone(G::HePaiEvent{}),
        everyone(G::FanPaiEvent{}),        everyone(G::ShowCardEvent{}),      everyone(G::ShowCardOverEvent{}),
        everyone(G::LayDownEvent{}),       everyone(G::LayDownScoreEvent{}),  everyone(G::SystemGroupEvent{}),
        everyone(G::SendOneCardEvent{}),   everyone(G::OutCardNotifyEvent{}), everyone(G::UserOutCardEvent{}),
        everyone(G::NotifyOperateEvent{}), everyone(G::OperateResultEvent{}), everyone(G::NotifyBaoJingEvent{}),
        everyone(G::BaoJingEvent{}),       everyone(G::NotifyWinEvent{}),     everyone(G::RoundEndEvent{}),
    };
    for (const G::Event& e : events) {
        const WireMessage m = GameWire::encode(e);
        EXPECT_EQ(m.assistantId, e.assistantId());
        // The expected size is looked up by the encoded id, which is why the id is compared with
        // the event's own first.
        EXPECT_EQ(m.body.size(), Q::ServerMessageSize(m.assistantId)) << "message " << m.assistantId;
        EXPECT_TRUE(Q::AcceptsServerBody(m.assistantId, m.body.size())) << "message " << m.assistantId;
    }
}

// Each event with its fields set to values of their own, and the bytes the client's record of the message has at
// its offsets (little-endian numbers): the offsets are written out here, not taken from the shared records.
struct ByteAt
{
    std::size_t offset;
    std::uint8_t value;
};

// The label becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The size is that of the whole body, while the byte list names just the positions
// worth checking.
struct OffsetCase
{
    const char* label;
    G::EventBody body;
    std::size_t size;
    std::vector<ByteAt> bytes;
};

class GameWireOffsets : public ::testing::TestWithParam<OffsetCase>
{};

TEST_P(GameWireOffsets, FieldsLandWhereTheClientReadsThem)
{
    const OffsetCase& c = GetParam();
    const WireMessage m = GameWire::encode(everyone(c.body));
    // Stops the case on a wrong size, since every offset after a missing or extra field would be
    // off as well.
    ASSERT_EQ(m.body.size(), c.size);
    for (const ByteAt& b : c.bytes) {
        ASSERT_LT(b.offset, m.body.size());
        // The unary plus turns the bytes into ints, so a failure prints numbers and not
        // characters.
        EXPECT_EQ(+m.body[b.offset], +b.value) << "byte " << b.offset;
    }
}

// The record is four counts and then four hands of 15 cards, 4 + 60 = 64 bytes. The hand of seat 2
// starts at 4 + 2 * 15 = 34, and the last card set for seat 0 is at 4 + 13 = 17.
G::SendCardEvent sendCard()
{
    G::SendCardEvent e;
    e.counts = {14, 0, 0, 0};
    e.hands[0][0] = 0x01;
    e.hands[0][13] = 0x1A;
    e.hands[2][0] = 0x00; // another seat's cards stay zero
    return e;
}

// The type takes four bytes after the seat, so the count is at 5 and the cards start at 6. With
// room for 15 cards the body has 6 + 15 = 21 bytes. Cards 1 and 2 are left unset on purpose: the
// ends of the group are enough to fix its position.
G::LayDownEvent layDown()
{
    G::LayDownEvent e;
    e.seat = 3;
    e.type = G::OperateType::Ti;
    e.cardCount = 4;
    e.cards[0] = 0x14;
    e.cards[3] = 0x14;
    return e;
}

// Each score takes eight bytes. -8 is 0xF8 followed by seven times 0xFF, which is what bytes 0 and
// 7 check, and seat 3 starts at 3 * 8 = 24.
G::LayDownScoreEvent layDownScore()
{
    G::LayDownScoreEvent e;
    e.scores = {-8, -8, -8, 24};
    return e;
}

// Fields that end up next to each other have different values, so two swapped neighbours would
// show.
G::SendOneCardEvent sendOneCard()
{
    G::SendOneCardEvent e;
    e.discardCard = 0x05;
    e.discardSeat = 1;
    e.card = 0x17;
    e.seat = 2;
    e.leftCount = 19;
    e.showMode = 1;
    return e;
}

// One row per event with a simple record. The system group, the operate result and the round end
// have longer ones and get tests of their own below. Zero bytes are listed too where a field is
// wider than its value, as in the four bytes of the win notice.
INSTANTIATE_TEST_SUITE_P(
    Records, GameWireOffsets,
    ::testing::Values(
        OffsetCase{"GameBegin50", G::GameBeginEvent{3, 2}, 2, {{0, 3}, {1, 2}}},
        OffsetCase{"SendCard51", sendCard(), 64, {{0, 14}, {1, 0}, {4, 0x01}, {4 + 13, 0x1A}, {4 + 15, 0}, {34, 0}}},
        OffsetCase{"HePai52", G::HePaiEvent{2, 1}, 2, {{0, 2}, {1, 1}}},
        OffsetCase{"FanPai53", G::FanPaiEvent{1, 1}, 2, {{0, 1}, {1, 1}}},
        OffsetCase{"ShowCard54", G::ShowCardEvent{0x13, 2, 23}, 3, {{0, 0x13}, {1, 2}, {2, 23}}},
        OffsetCase{"ShowCardOver55", G::ShowCardOverEvent{0x13, 2}, 2, {{0, 0x13}, {1, 2}}},
        OffsetCase{"LayDown56", layDown(), 21, {{0, 3}, {1, 101}, {2, 0}, {5, 4}, {6, 0x14}, {9, 0x14}, {10, 0}}},
        OffsetCase{"LayDownScore57", layDownScore(), 32, {{0, 0xF8}, {7, 0xFF}, {24, 24}, {31, 0}}},
        OffsetCase{"SendOneCard59", sendOneCard(), 6, {{0, 0x05}, {1, 1}, {2, 0x17}, {3, 2}, {4, 19}, {5, 1}}},
        OffsetCase{"OutCardNotify60", G::OutCardNotifyEvent{2}, 1, {{0, 2}}},
        OffsetCase{"UserOutCard61", G::UserOutCardEvent{0x0A, 3}, 3, {{0, 0x0A}, {1, 3}, {2, 0}}},
        OffsetCase{"NotifyOperate62", G::NotifyOperateEvent{1, 0, 1}, 3, {{0, 1}, {1, 0}, {2, 1}}},
        OffsetCase{"NotifyBaoJing64", G::NotifyBaoJingEvent{1}, 1, {{0, 1}}},
        OffsetCase{"BaoJing65", G::BaoJingEvent{1, 1}, 2, {{0, 1}, {1, 1}}},
        OffsetCase{"NotifyWin66", G::NotifyWinEvent{1}, 4, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(GameWire, DealStationFieldsLandAtTheirOffsets)
{
    G::StationView v;
    v.station = G::GameStation::SendCard;
    v.totals = {-2, 6, -2, -2};
    v.banker = 1;
    v.bankerCount = 2;
    v.leftCount = 24;
    v.handCount = {14, 14, 14, 14};
    v.hands[2][0] = 0x11;
    v.hands[2][13] = 0x0A;
    v.nextStep = 52;
    const std::vector<std::uint8_t> b = GameWire::station(v);
    // The parts add up to 108: 2 bytes of head, 32 of totals, 4 for the banker, 2 single bytes, 4
    // hand counts, 60 cards and 4 for the next step.
    ASSERT_EQ(b.size(), 108u);
    EXPECT_EQ(b[0], 20);
    EXPECT_EQ(i64At(b, 2 + 8), 6);
    EXPECT_EQ(i32At(b, 34), 1);
    EXPECT_EQ(b[38], 2);
    EXPECT_EQ(b[39], 24);
    EXPECT_EQ(b[40 + 3], 14);
    // Hands lie 15 bytes apart, so seat 2 starts at 44 + 30 = 74 and its fourteenth card is at 87.
    EXPECT_EQ(b[44 + 15 * 2], 0x11);
    EXPECT_EQ(b[44 + 15 * 2 + 13], 0x0A);
    // Seat 0 has a count of 14 but no cards filled in, so its bytes stay zero.
    EXPECT_EQ(b[44], 0);
    EXPECT_EQ(i32At(b, 104), 52);
}

TEST(GameWire, PlayingStationHeadFieldsLandAtTheirOffsets)
{
    G::StationView v;
    v.station = G::GameStation::Playing;
    v.totals = {3, -1, -1, -1};
    v.banker = 2;
    v.bankerCount = 1;
    v.currentSeat = 3;
    v.lastMessage = 62;
    v.canChi = 1;
    v.canPeng = 1;
    v.canHu = 0;
    v.currentCard = 0x16;
    v.leftCount = 11;
    const std::vector<std::uint8_t> b = GameWire::station(v);
    ASSERT_EQ(b.size(), 540u);
    EXPECT_EQ(b[0], 21);
    EXPECT_EQ(i64At(b, 2), 3);
    EXPECT_EQ(i64At(b, 2 + 24), -1);
    EXPECT_EQ(i32At(b, 34), 2);
    EXPECT_EQ(b[38], 1);
    // This four-byte number starts at the odd offset 39, straight after a single byte. The record
    // is packed, and padding for alignment would move everything behind it.
    EXPECT_EQ(i32At(b, 39), 3);
    EXPECT_EQ(i32At(b, 43), 62);
    EXPECT_EQ(b[47], 1);
    EXPECT_EQ(b[48], 1);
    EXPECT_EQ(b[49], 0);
    EXPECT_EQ(b[50], 0x16);
    EXPECT_EQ(b[51], 11);
}

TEST(GameWire, GameInfoCarriesTheStationInItsSecondByte)
{
    // The value is 21 for a round in play and 0 for a free table; the bytes on both sides are
    // zero.
    EXPECT_EQ(GameWire::gameInfo(G::GameStation::Playing), (std::vector<std::uint8_t>{0, 21, 0}));
    EXPECT_EQ(GameWire::gameInfo(G::GameStation::Free), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(GameWire, SystemGroupFieldsLandAtTheOffsetsTheClientReads)
{
    G::SystemGroupEvent e;
    e.seat = 2;
    e.type = G::OperateType::Sao;
    e.cardCount = 2;
    e.cards[0] = 0x15;
    e.cards[1] = 0x15;
    e.operateCard = 0x15;
    e.groupIndex = -1;
    e.weiLevel = 3;
    e.scores = {-6, -6, 18, -6};
    const WireMessage m = GameWire::encode(everyone(e));
    // 59 bytes: the seat, 4 for the type, the count, 15 cards, the operated card, 4 for the group
    // index, the level and 32 for the scores. The cards therefore run from 6 to 20, and the
    // operated card follows at 21.
    ASSERT_EQ(m.body.size(), 59u);
    EXPECT_EQ(m.body[0], 2);
    EXPECT_EQ(i32At(m.body, 1), 102);
    EXPECT_EQ(m.body[5], 2);
    EXPECT_EQ(m.body[6], 0x15);
    EXPECT_EQ(m.body[7], 0x15);
    EXPECT_EQ(m.body[21], 0x15);
    // The index is signed and four bytes wide, so -1 has to come through as -1 and not as 255.
    EXPECT_EQ(i32At(m.body, 22), -1);
    EXPECT_EQ(m.body[26], 3);
    EXPECT_EQ(i64At(m.body, 27 + 8 * 2), 18);
    EXPECT_EQ(i64At(m.body, 27 + 8 * 3), -6);
}

TEST(GameWire, OperateResultAndRoundEndFieldsLandAtTheirOffsets)
{
    G::OperateResultEvent op;
    op.seat = 1;
    op.provideSeat = 0;
    op.card = 0x03;
    op.type = G::OperateType::Chi;
    op.eatCount = 2;
    // The last member is the centre card and the one before it the mixed flag. The two entries
    // differ only in that flag, which shows that the second is not a copy of the first.
    op.eat[0] = G::EatCombo{0, 0, 0, 0x03};
    op.eat[1] = G::EatCombo{0, 0, 1, 0x03};
    op.removeCount = 4;
    op.removed = {0x02, 0x04, 0x03, 0x13};
    op.scores = {0, 0, 0, 0};
    const WireMessage a = GameWire::encode(everyone(op));
    // There is room for three combinations of four bytes from 8 to 19, so the removed cards' count
    // is at 20 even though only two are used. The 32 bytes of scores close the record.
    ASSERT_EQ(a.body.size(), 65u);
    EXPECT_EQ(a.body[0], 1);
    EXPECT_EQ(a.body[1], 0);
    EXPECT_EQ(a.body[2], 0x03);
    EXPECT_EQ(i32At(a.body, 3), 2);
    EXPECT_EQ(a.body[7], 2);
    EXPECT_EQ(a.body[8 + 3], 0x03); // first combination's centre
    EXPECT_EQ(a.body[12 + 2], 1);   // second combination's mixed flag
    EXPECT_EQ(a.body[20], 4);
    EXPECT_EQ(a.body[21 + 3], 0x13);

    G::RoundEndEvent end;
    end.ziMo = 1;
    end.huCard = 0x1A;
    end.winSeat = 3;
    end.provideSeat = 2;
    end.huType = G::HuType::ZhongZhuang;
    end.scores = {-10, -10, -10, 30};
    const WireMessage b = GameWire::encode(everyone(end));
    // Four single bytes, the four-byte hand type at 4, then the four scores from 8 on: 8 + 32 =
    // 40.
    ASSERT_EQ(b.body.size(), 40u);
    EXPECT_EQ(b.body[1], 0x1A);
    EXPECT_EQ(b.body[2], 3);
    EXPECT_EQ(b.body[3], 2);
    EXPECT_EQ(i32At(b.body, 4), 0x1000);
    EXPECT_EQ(i64At(b.body, 8 + 24), 30);
}

// One view is used for all four stations and mostly just its station is changed. The station alone
// picks the record, so totals set for one variant do not make the next one longer.
TEST(GameWire, StationRecordsHaveTheirVariantsSizes)
{
    G::StationView v;
    v.station = G::GameStation::Free;
    EXPECT_EQ(GameWire::station(v).size(), sizeof(Q::CMD_S_StationHead));
    v.station = G::GameStation::WaitNext;
    v.totals = {5, -5, 0, 0};
    const std::vector<std::uint8_t> waiting = GameWire::station(v);
    // The waiting record stops after the totals: 2 + 4 * 8 = 34 bytes.
    ASSERT_EQ(waiting.size(), 34u);
    EXPECT_EQ(waiting[0], 22);
    EXPECT_EQ(i64At(waiting, 2 + 8), -5);
    v.station = G::GameStation::SendCard;
    v.nextStep = 53;
    const std::vector<std::uint8_t> deal = GameWire::station(v);
    ASSERT_EQ(deal.size(), 108u);
    EXPECT_EQ(i32At(deal, 104), 53);
    v.station = G::GameStation::Playing;
    EXPECT_EQ(GameWire::station(v).size(), 540u);
}

TEST(GameWire, PlayingStationKeepsTheLastTwentyDiscardsAndItsGroups)
{
    G::StationView v;
    v.station = G::GameStation::Playing;
    v.currentSeat = 1;
    v.lastMessage = 60;
    v.handCount = {3, 0, 0, 0};
    v.hands[0] = {0x01, 0x02, 0x03};
    // Card values go round from 1 to 10, so the value at a position tells which discard it is. Of
    // i = 0 to 24 the last twenty are i = 5 to 24, and the first of them has the value 1 + 5 = 6.
    for (int i = 0; i < 25; ++i) {
        v.discards[2].push_back(static_cast<G::Card>(1 + i % 10));
    }
    G::GroupRecord g;
    g.operateCard = 0x07;
    g.type = G::OperateType::Peng;
    g.cardCount = 3;
    g.cards = {0x07, 0x07, 0x07, 0xFF};
    g.provideSeat = 3;
    v.groups[1].push_back(g);
    const std::vector<std::uint8_t> b = GameWire::station(v);
    ASSERT_EQ(b.size(), 540u);
    EXPECT_EQ(i32At(b, 39), 1);
    EXPECT_EQ(i32At(b, 43), 60);
    EXPECT_EQ(b[52], 3);
    EXPECT_EQ(b[56 + 2], 0x03);
    EXPECT_EQ(b[116 + 2], 20);              // cut to the record's 20
    EXPECT_EQ(b[120 + 2 * 20], 1 + 5 % 10); // the oldest kept is the sixth
    EXPECT_EQ(b[200 + 1], 1);
    // Each seat has room for seven groups of 12 bytes, so the first group of seat 1 is at 204 + 7
    // * 12 = 288. All four seats take 4 * 7 * 12 = 336 bytes, which ends the record at 540.
    const std::size_t group = 204 + (1 * 7 + 0) * 12;
    EXPECT_EQ(b[group], 0x07);
    EXPECT_EQ(i32At(b, group + 1), 3);
    EXPECT_EQ(b[group + 5], 3);
    // The group has three cards; the filler in the fourth place goes out unchanged.
    EXPECT_EQ(b[group + 9], 0xFF);
    EXPECT_EQ(b[group + 10], 0);
    EXPECT_EQ(b[group + 11], 3);
}

// The action kind is compared only when the move is accepted. In the refused rows it is there just
// to fill the field.
struct MoveCase
{
    const char* label;
    std::uint32_t assistantId;
    std::vector<std::uint8_t> body;
    MoveRefusal refusal;
    G::ActionKind kind;
};

class GameWireMoves : public ::testing::TestWithParam<MoveCase>
{};

TEST_P(GameWireMoves, ClientMessagesBecomeActionsOrAreRefused)
{
    const MoveCase& c = GetParam();
    // The last argument is the seat of the player who sent the message. The seat inside the body
    // has to match it, which is why the good rows all name seat 2.
    const DecodedMove m = GameWire::decode(c.assistantId, c.body.data(), c.body.size(), 2);
    EXPECT_EQ(m.refusal, c.refusal);
    if (c.refusal == MoveRefusal::None) {
        EXPECT_EQ(m.action.kind, c.kind);
    }
}

// Builds the 19 bytes of an operate answer: the seat, the card, the type as four little-endian
// bytes from 2, the number of combinations at 6 and three combinations of four bytes from 7. The
// type is made unsigned before it is shifted.
std::vector<std::uint8_t> operate(std::uint8_t seat, std::int32_t type, std::uint8_t eatCount = 0)
{
    std::vector<std::uint8_t> b(19, 0);
    b[0] = seat;
    b[1] = 0x05;
    for (int i = 0; i < 4; ++i) {
        b[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(type) >> (8 * i));
    }
    b[6] = eatCount;
    // The centre card of the first combination, the same card as the one operated on.
    b[7 + 3] = 0x05;
    return b;
}

// Rows come as accepted moves with neighbours that break one rule each: a byte too few or too
// many, another player's seat, a flag above 1, or a number of combinations outside 1 to 3. Type
// 102 is a real operation but not one a player may answer with, and 67 is not a message a client
// may send.
INSTANTIATE_TEST_SUITE_P(
    Moves, GameWireMoves,
    ::testing::Values(
        MoveCase{"Play", 60, {0x07, 2, 0}, MoveRefusal::None, G::ActionKind::Play},
        MoveCase{"PlayShort", 60, {0x07, 2}, MoveRefusal::WrongSize, G::ActionKind::Play},
        MoveCase{"PlayForAnotherSeat", 60, {0x07, 1, 0}, MoveRefusal::WrongSeat, G::ActionKind::Play},
        MoveCase{"HePai", 52, {2, 0}, MoveRefusal::None, G::ActionKind::HePai},
        MoveCase{"FanPai", 53, {2, 1}, MoveRefusal::None, G::ActionKind::FanPai},
        MoveCase{"FlagOutOfRange", 53, {2, 2}, MoveRefusal::BadValue, G::ActionKind::FanPai},
        MoveCase{"BaoJing", 65, {2, 1}, MoveRefusal::None, G::ActionKind::BaoJing},
        MoveCase{"Pass", 63, operate(2, 1), MoveRefusal::None, G::ActionKind::Pass},
        MoveCase{"Peng", 63, operate(2, 3), MoveRefusal::None, G::ActionKind::Peng},
        MoveCase{"Hu", 63, operate(2, 4), MoveRefusal::None, G::ActionKind::Hu},
        MoveCase{"Chi", 63, operate(2, 2, 1), MoveRefusal::None, G::ActionKind::Chi},
        MoveCase{"ChiWithoutCombination", 63, operate(2, 2, 0), MoveRefusal::BadValue, G::ActionKind::Chi},
        MoveCase{"ChiWithFourCombinations", 63, operate(2, 2, 4), MoveRefusal::BadValue, G::ActionKind::Chi},
        MoveCase{"OperateTypeThatIsNoAnswer", 63, operate(2, 102), MoveRefusal::BadValue, G::ActionKind::Pass},
        MoveCase{"OperateLong", 63, std::vector<std::uint8_t>(20, 0), MoveRefusal::WrongSize, G::ActionKind::Pass},
        MoveCase{"ServerOnlyMessage", 67, {}, MoveRefusal::UnknownMessage, G::ActionKind::Pass}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(GameWire, EngineConstantsAreTheClientsValues)
{
    EXPECT_EQ(static_cast<int>(G::OperateType::Chi), Q::OPERATE_CHI);
    EXPECT_EQ(static_cast<int>(G::OperateType::Peng), Q::OPERATE_PENG);
    EXPECT_EQ(static_cast<int>(G::OperateType::Kan), Q::OPERATE_KAN);
    EXPECT_EQ(static_cast<int>(G::OperateType::Ti), Q::OPERATE_TI);
    EXPECT_EQ(static_cast<int>(G::OperateType::Sao), Q::OPERATE_SAO);
    EXPECT_EQ(static_cast<int>(G::OperateType::Pao), Q::OPERATE_PAO);
    EXPECT_EQ(static_cast<int>(G::OperateType::TiLong), Q::OPERATE_TI_LONG);
    EXPECT_EQ(static_cast<int>(G::HuType::PingHu), Q::HU_PING);
    EXPECT_EQ(static_cast<int>(G::HuType::ZhongZhuang), Q::HU_ZHONG_ZHUANG);
    EXPECT_EQ(static_cast<int>(G::HuType::ShuangLong), Q::HU_SHUANG_LONG);
    EXPECT_EQ(static_cast<int>(G::HuType::WeiWuFu), Q::HU_WEI_WU_FU);
    EXPECT_EQ(static_cast<int>(G::GameStation::Playing), Q::GS_PLAYING);
    EXPECT_EQ(static_cast<int>(G::GameStation::WaitNext), Q::GS_WAIT_NEXT);
    // The counter is an int because an 8-bit one would wrap before 256 and the loop would not end.
    for (int card = 0; card < 256; ++card) {
        EXPECT_EQ(G::isRealCard(static_cast<G::Card>(card)), Q::IsRealCard(static_cast<std::uint8_t>(card)));
    }
}

TEST(GameWire, RoomFinishCarriesTheTally)
{
    G::RoomTally t;
    t.huCount = {1, 2, 0, 5};
    t.bankerCount = {3, 0, 0, 5};
    t.paoCount = {0, 1, 0, 0};
    t.totalScore = {-40, 10, -20, 50};
    const std::vector<std::uint8_t> b = GameWire::roomFinish(t);
    ASSERT_EQ(b.size(), sizeof(Q::CMD_S_RoomFinish));
    // Three rows of four single-byte counts come first, so 3 is the last seat of the first row, 4
    // the first seat of the second and 9 the second seat of the third. The scores follow at 12.
    EXPECT_EQ(b[3], 5);
    EXPECT_EQ(b[4], 3);
    EXPECT_EQ(b[9], 1);
    EXPECT_EQ(i64At(b, 12), -40);
    EXPECT_EQ(i64At(b, 12 + 24), 50);
}

} // namespace
} // namespace velmora::server
