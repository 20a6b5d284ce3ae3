/*
 * Checks that the game's message records have the byte layout the protocol fixes, with sizes and
 * offsets written out as plain numbers, not taken from the structs under test. For reading, a test
 * builds a body, passes it through ReadRecord or ReadGameVoice and looks at the resulting record;
 * for sending, it fills a record and compares RecordBytes with the expected bytes. Body length is
 * checked both on the records themselves and through AcceptsServerBody, which decides from a
 * message id and a length alone. Voice messages have their own tests because their length varies.
 * Each test builds its own data, so the order in which they run does not matter.
 */
#include "games/quillmar/GameMessage.h"

#include "games/quillmar/GameStation.h"
#include "games/quillmar/OperateCardData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Quillmar;

using Bytes = std::vector<std::uint8_t>;

// Bytes that differ at every offset, so a field read from the wrong place shows.
Bytes Pattern(std::size_t size)
{
    // The factor 7 is odd, so the values repeat only after 256 bytes and neighbours always differ:
    // offsets 0, 1 and 2 hold 3, 10 and 17, and offset 37 wraps round to 6. Records longer than
    // 256 bytes do see values again, but far from the field being tested.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// Every record of the game, received and sent: a body of any other size is refused. (Where each record's fields sit is
// the table of RecordField below, which names at least one field of every record.)
template <class Record>
class EveryRecord : public ::testing::Test
{};

using Records = ::testing::Types<
    CMD_C_OutCard, CMD_C_UserOperate, CMD_C_HePaiChoice, CMD_C_BaoJing, CMD_S_GameBegin, CMD_S_SendCard, CMD_S_HePai,
    CMD_S_FanPai, CMD_S_ShowCard, CMD_S_ShowCardOver, CMD_S_SystemLKResult, CMD_S_SystemLKScore, CMD_S_SystemWPTResult,
    CMD_S_SendOneCard, CMD_S_OutCardNotify, CMD_S_UserOutCard, CMD_S_NotifyOperate, CMD_S_OperateResult,
    CMD_S_NotifyBaoJing, CMD_S_BaoJing, CMD_S_NotifyWin, CMD_S_RoundEnd, CMD_GameVoice, CMD_S_RoomFinish,
    CMD_S_StationHead, CMD_S_StationSendCard, CMD_S_StationPlaying, OperateCardData, EatCardData>;
// The test below is instantiated once for each type in Records, so a record left out of that list
// gets no size check here.
TYPED_TEST_SUITE(EveryRecord, Records);

TYPED_TEST(EveryRecord, ABodyOfAnotherSizeIsRefusedAndChangesNothing)
{
    // One byte longer than the record, so the longest length tried below still lies inside the
    // buffer.
    const Bytes in = Pattern(sizeof(TypeParam) + 1);
    const TypeParam before{};
    // One byte short, one byte long, and empty. For a one-byte record the first and last are the
    // same case. The explicit std::size_t{0} keeps the list to one element type, which the loop
    // needs to deduce it.
    for (std::size_t length : {sizeof(TypeParam) - 1, sizeof(TypeParam) + 1, std::size_t{0}}) {
        // A fresh record for every length, so a change made by one refused read cannot be mistaken
        // for the work of another.
        TypeParam record{};
        EXPECT_FALSE(ReadRecord(in.data(), length, record)) << length;
        // Comparing the bytes covers every field at once and needs no equality operator on the
        // records. The source pattern starts with 3, 10, 17, so even a partial copy would show
        // against the zeroed record.
        EXPECT_EQ(RecordBytes(record), RecordBytes(before));
    }
}

// Each record's fields at the byte positions the protocol fixes: the value written there (little-endian for the
// integers) is the value the field gives, and a field read from any other place would give the pattern around it.
// Every record names at least one field (its last, or the one at an odd offset), and every integer field at an offset
// that is no multiple of its size is here.
struct FieldCase
{
    const char* name;
    // A literal, not sizeof: if the struct changes size, ReadRecord refuses a body of this length
    // and the case fails.
    std::size_t recordSize;
    std::size_t offset;
    int width; // bytes: 1, 4 or 8
    // Takes the whole body, so the value comes through ReadRecord and the real struct member.
    // Widening to 64 bits lets one comparison serve all three widths.
    std::function<std::int64_t(const Bytes&)> read;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses EXPECT and not ASSERT because a fatal assertion can only be used in a function returning
// void. After a refused read the record is still zero, and since no test value is zero, the
// caller's comparison fails as well.
template <class Record>
Record Read(const Bytes& body)
{
    Record record{};
    EXPECT_TRUE(ReadRecord(body.data(), body.size(), record));
    return record;
}

class RecordField : public ::testing::TestWithParam<FieldCase>
{};

TEST_P(RecordField, ReadsTheValueWrittenAtItsOffset)
{
    const FieldCase& c = GetParam();
    // The values also test the sign of the field. 0xA5 has its top bit set, so a signed byte would
    // give -91 and not 165; the wider values are negative, so an unsigned 32-bit field would give
    // 4171510507 and not -123456789.
    const std::int64_t value = c.width == 1   ? std::int64_t{0xA5}
                               : c.width == 4 ? std::int64_t{-123456789}
                                              : std::int64_t{-1234567890123456789LL};
    Bytes body = Pattern(c.recordSize);
    // Stops the test before the loop below could write past the end of the body if a table row has
    // a wrong offset or size.
    ASSERT_LE(c.offset + static_cast<std::size_t>(c.width), body.size());
    // Lowest byte first, whatever the byte order of the machine running the test. The shift is
    // done on the unsigned value so that the sign plays no part: -123456789 is 0xF8A432EB and is
    // written as EB 32 A4 F8.
    for (int i = 0; i < c.width; ++i) {
        body[c.offset + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
    EXPECT_EQ(c.read(body), value);
}

// The one-byte fields. The numbers in a row are the record size, the field's offset and its width,
// so inserting a field into a record means correcting the size in all of its rows and the offset
// of whatever follows. The prefix must differ from that of the other instantiation of RecordField
// below.
INSTANTIATE_TEST_SUITE_P(
    ByteFields, RecordField,
    ::testing::Values(
        FieldCase{"CMD_C_OutCard.bSeatNo", 3, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_C_OutCard>(b).bSeatNo}; }},
        FieldCase{"CMD_C_UserOperate.bEatCount", 19, 6, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_C_UserOperate>(b).bEatCount}; }},
        // the second bi's centre card: 7 + 2 * 4 + 3
        FieldCase{"CMD_C_UserOperate.EatCard[2].bCenterCard", 19, 18, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_C_UserOperate>(b).EatCard[2].bCenterCard}; }},
        FieldCase{"CMD_C_HePaiChoice.bFlag", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_C_HePaiChoice>(b).bFlag}; }},
        FieldCase{"CMD_C_BaoJing.bFlag", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_C_BaoJing>(b).bFlag}; }},
        FieldCase{"CMD_S_GameBegin.bBankerCount", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_GameBegin>(b).bBankerCount}; }},
        FieldCase{"CMD_S_SendCard.bCardCount[3]", 64, 3, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SendCard>(b).bCardCount[3]}; }},
        // seat 3's last card: 4 + 3 * 15 + 14
        FieldCase{"CMD_S_SendCard.bCardList[3][14]", 64, 63, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SendCard>(b).bCardList[3][14]}; }},
        FieldCase{"CMD_S_HePai.bFlag", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_HePai>(b).bFlag}; }},
        FieldCase{"CMD_S_FanPai.bFlag", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_FanPai>(b).bFlag}; }},
        FieldCase{"CMD_S_ShowCard.bLeftCount", 3, 2, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_ShowCard>(b).bLeftCount}; }},
        FieldCase{"CMD_S_ShowCardOver.bSeatNo", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_ShowCardOver>(b).bSeatNo}; }},
        FieldCase{"CMD_S_SystemLKResult.bCardCount", 21, 5, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SystemLKResult>(b).bCardCount}; }},
        FieldCase{"CMD_S_SystemWPTResult.bOperateCard", 59, 21, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SystemWPTResult>(b).bOperateCard}; }},
        FieldCase{"CMD_S_SystemWPTResult.bWeiLevel", 59, 26, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SystemWPTResult>(b).bWeiLevel}; }},
        FieldCase{"CMD_S_SendOneCard.bShowMode", 6, 5, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SendOneCard>(b).bShowMode}; }},
        FieldCase{"CMD_S_OutCardNotify.bSeatNo", 1, 0, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_OutCardNotify>(b).bSeatNo}; }},
        FieldCase{"CMD_S_UserOutCard.bSeatNo", 3, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_UserOutCard>(b).bSeatNo}; }},
        FieldCase{"CMD_S_NotifyOperate.bCanHu", 3, 2, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_NotifyOperate>(b).bCanHu}; }},
        FieldCase{"CMD_S_OperateResult.bRemoveCount", 65, 20, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_OperateResult>(b).bRemoveCount}; }},
        FieldCase{"CMD_S_OperateResult.bPengFull", 65, 32, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_OperateResult>(b).bPengFull}; }},
        FieldCase{"CMD_S_NotifyBaoJing.bSeatNo", 1, 0, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_NotifyBaoJing>(b).bSeatNo}; }},
        FieldCase{"CMD_S_BaoJing.bFlag", 2, 1, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_BaoJing>(b).bFlag}; }},
        FieldCase{"CMD_S_NotifyWin.bCanHu", 4, 0, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_NotifyWin>(b).bCanHu}; }},
        FieldCase{"CMD_S_RoundEnd.bProvideSeat", 40, 3, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_RoundEnd>(b).bProvideSeat}; }},
        FieldCase{"CMD_GameVoice.bSeatNo", 261, 0, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_GameVoice>(b).bSeatNo}; }},
        FieldCase{"CMD_S_RoomFinish.bPaoCount[3]", 44, 11, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_RoomFinish>(b).bPaoCount[3]}; }},
        FieldCase{"CMD_S_StationHead.bGameStation", 34, 0, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationHead>(b).bGameStation}; }},
        FieldCase{"CMD_S_StationSendCard.bLeftCount", 108, 39, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationSendCard>(b).bLeftCount}; }},
        FieldCase{"CMD_S_StationPlaying.bLeftCount", 540, 51, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationPlaying>(b).bLeftCount}; }},
        // seat 3's last discard: 120 + 3 * 20 + 19
        FieldCase{"CMD_S_StationPlaying.bDiscardList[3][19]", 540, 199, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationPlaying>(b).bDiscardList[3][19]}; }},
        FieldCase{"CMD_S_StationPlaying.bGroupCount[3]", 540, 203, 1,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationPlaying>(b).bGroupCount[3]}; }},
        FieldCase{"OperateCardData.bProvideSeat", 12, 11, 1,
                  [](const Bytes& b) { return std::int64_t{Read<OperateCardData>(b).bProvideSeat}; }},
        FieldCase{"EatCardData.bCenterCard", 4, 3, 1,
                  [](const Bytes& b) { return std::int64_t{Read<EatCardData>(b).bCenterCard}; }}),
    [](const ::testing::TestParamInfo<FieldCase>& testInfo) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must be unique within the instantiation. "CMD_S_SendCard.bCardCount[3]" becomes
        // "CMD_S_SendCard_bCardCount_3_", so two elements of one array stay apart by their index.
        std::string name = testInfo.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for a negative char other than EOF.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// The four-byte and eight-byte fields, many at offsets that are no multiple of their size, so
// padding added to a struct would move them. Where the first and last score of an array are both
// listed, they pin the element size too: in CMD_S_SystemWPTResult, 27 + 3 * 8 = 51. The eight-byte
// fields are read through get().
INSTANTIATE_TEST_SUITE_P(
    GameMessage, RecordField,
    ::testing::Values(
        FieldCase{"OperateCardData.iOperateType", 12, 1, 4,
                  [](const Bytes& b) { return std::int64_t{Read<OperateCardData>(b).iOperateType}; }},
        FieldCase{"CMD_C_UserOperate.iOperateType", 19, 2, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_C_UserOperate>(b).iOperateType}; }},
        FieldCase{"CMD_S_SystemLKResult.iOperateType", 21, 1, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SystemLKResult>(b).iOperateType}; }},
        FieldCase{"CMD_S_SystemWPTResult.iOperateType", 59, 1, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SystemWPTResult>(b).iOperateType}; }},
        FieldCase{"CMD_S_SystemWPTResult.iGroupIndex", 59, 22, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_SystemWPTResult>(b).iGroupIndex}; }},
        FieldCase{"CMD_S_SystemWPTResult.iScore[0]", 59, 27, 8,
                  [](const Bytes& b) { return Read<CMD_S_SystemWPTResult>(b).iScore[0].get(); }},
        FieldCase{"CMD_S_SystemWPTResult.iScore[3]", 59, 51, 8,
                  [](const Bytes& b) { return Read<CMD_S_SystemWPTResult>(b).iScore[3].get(); }},
        FieldCase{"CMD_S_OperateResult.iOperateType", 65, 3, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_OperateResult>(b).iOperateType}; }},
        FieldCase{"CMD_S_OperateResult.iScore[0]", 65, 33, 8,
                  [](const Bytes& b) { return Read<CMD_S_OperateResult>(b).iScore[0].get(); }},
        FieldCase{"CMD_S_OperateResult.iScore[3]", 65, 57, 8,
                  [](const Bytes& b) { return Read<CMD_S_OperateResult>(b).iScore[3].get(); }},
        FieldCase{"CMD_S_RoundEnd.iHuType", 40, 4, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_RoundEnd>(b).iHuType}; }},
        FieldCase{"CMD_S_RoundEnd.iScore[3]", 40, 32, 8,
                  [](const Bytes& b) { return Read<CMD_S_RoundEnd>(b).iScore[3].get(); }},
        FieldCase{"CMD_S_SystemLKScore.iScore[3]", 32, 24, 8,
                  [](const Bytes& b) { return Read<CMD_S_SystemLKScore>(b).iScore[3].get(); }},
        FieldCase{"CMD_GameVoice.iVoiceInfo", 261, 1, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_GameVoice>(b).iVoiceInfo}; }},
        FieldCase{"CMD_S_RoomFinish.iTotalScore[1]", 44, 20, 8,
                  [](const Bytes& b) { return Read<CMD_S_RoomFinish>(b).iTotalScore[1].get(); }},
        FieldCase{"CMD_S_StationHead.iTotalScore[0]", 34, 2, 8,
                  [](const Bytes& b) { return Read<CMD_S_StationHead>(b).iTotalScore[0].get(); }},
        FieldCase{"CMD_S_StationSendCard.iNextStep", 108, 104, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationSendCard>(b).iNextStep}; }},
        FieldCase{"CMD_S_StationPlaying.iCurrentSeat", 540, 39, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationPlaying>(b).iCurrentSeat}; }},
        FieldCase{"CMD_S_StationPlaying.iLastMessage", 540, 43, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationPlaying>(b).iLastMessage}; }},
        // seat 2, group 5: 204 + (2 * 7 + 5) * 12 + 1
        FieldCase{"CMD_S_StationPlaying.Group[2][5].iOperateType", 540, 433, 4,
                  [](const Bytes& b) { return std::int64_t{Read<CMD_S_StationPlaying>(b).Group[2][5].iOperateType}; }}),
    [](const ::testing::TestParamInfo<FieldCase>& testInfo) {
        // The same replacement as for the byte fields: "CMD_S_RoundEnd.iScore[3]" becomes
        // "CMD_S_RoundEnd_iScore_3_".
        std::string name = testInfo.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// Covers the sending side with all three EatCard entries in use, which the offset table only
// covers for reading.
TEST(GameMessage, ChiWithTwoBiGoesOutAsNineteenBytes)
{
    CMD_C_UserOperate operate{};
    operate.bSeatNo = 2;
    operate.bOperateCard = 0x04;
    operate.iOperateType = OPERATE_CHI;
    // Counts the chi itself as well as the two bi, so EatCard[0] to EatCard[2] are all filled.
    operate.bEatCount = 3;
    operate.EatCard[0] = EatCardData{0, 0, 0, 0x03};
    operate.EatCard[1] = EatCardData{0, 0, 1, 0x14};
    operate.EatCard[2] = EatCardData{0, 0, 0, 0x05};
    const auto bytes = RecordBytes(operate);
    // Seat, card, four bytes of operate type with the lowest first, the count at offset 6, then
    // three groups of four bytes starting at 7, 11 and 15. The centre card ends each group, so
    // 0x03, 0x14 and 0x05 stand at 10, 14 and 18.
    const std::array<std::uint8_t, 19> expected{2, 0x04, 2, 0, 0, 0, 3, 0, 0, 0, 0x03, 0, 0, 1, 0x14, 0, 0, 0, 0x05};
    EXPECT_EQ(bytes, expected);
}

// Fields the caller leaves out of the braces must go out as zero, not as leftover memory.
TEST(GameMessage, ClientRecordsStartFromZero)
{
    // Two values for a three-byte record: the last byte has to come out as 0.
    const auto outCard = RecordBytes(CMD_C_OutCard{0x1A, 3});
    EXPECT_EQ(outCard, (std::array<std::uint8_t, 3>{0x1A, 3, 0}));
    const auto pass = RecordBytes(CMD_C_UserOperate{1, 0, OPERATE_GUO});
    // Only the seat at offset 0 and the low byte of the operate type at offset 2 are set. The
    // card, the eat count and all twelve bytes of EatCard stay zero.
    std::array<std::uint8_t, 19> expected{};
    expected[0] = 1;
    expected[2] = 1;
    EXPECT_EQ(pass, expected);
    EXPECT_EQ(RecordBytes(CMD_C_HePaiChoice{3, 1}), (std::array<std::uint8_t, 2>{3, 1}));
    EXPECT_EQ(RecordBytes(CMD_C_BaoJing{0, 0}), (std::array<std::uint8_t, 2>{0, 0}));
}

// One question to AcceptsServerBody and the answer expected. No body is needed, as the function is
// given only the id and the length.
struct BodyCase
{
    std::uint32_t assistantId;
    std::size_t length;
    bool accepted;
};

class ServerBody : public ::testing::TestWithParam<BodyCase>
{};

TEST_P(ServerBody, OnlyTheRecordSizeIsAccepted)
{
    EXPECT_EQ(AcceptsServerBody(GetParam().assistantId, GetParam().length), GetParam().accepted);
}

// Most rows pair an id with the exact size of its record, some with a length just beside it.
// ASS_OUT_CARD takes 1 byte and refuses 3, while ASS_OUT_CARD_RESULT takes 3, so swapping the two
// records would show. Voice has a minimum instead of a fixed size: 5 bytes are refused, while 6,
// 261 and 4000 pass. The ids 49 and 0 are refused even with length 0, so an id without a record
// must not be treated as one whose size is zero. With no name generator, the cases are named by
// their position.
INSTANTIATE_TEST_SUITE_P(
    GameMessage, ServerBody,
    ::testing::Values(
        BodyCase{ASS_GAME_BEGIN, 2, true}, BodyCase{ASS_SEND_CARD, 64, true}, BodyCase{ASS_SEND_CARD, 63, false},
        BodyCase{ASS_HE_PAI, 2, true}, BodyCase{ASS_FAN_PAI, 3, false}, BodyCase{ASS_SHOW_CARD, 3, true},
        BodyCase{ASS_SHOW_CARD_OVER, 2, true}, BodyCase{ASS_SYSTEM_LK_RESULT, 21, true},
        BodyCase{ASS_SYSTEM_LK_SCORE, 32, true}, BodyCase{ASS_SYSTEM_WPT_RESULT, 59, true},
        BodyCase{ASS_SEND_ONE_CARD, 6, true}, BodyCase{ASS_OUT_CARD, 1, true}, BodyCase{ASS_OUT_CARD, 3, false},
        BodyCase{ASS_OUT_CARD_RESULT, 3, true}, BodyCase{ASS_NOTIFY_OPERATE, 3, true},
        BodyCase{ASS_USER_OPERATE, 65, true}, BodyCase{ASS_USER_OPERATE, 64, false},
        BodyCase{ASS_USER_OPERATE, 66, false}, BodyCase{ASS_NOTIFY_BAO_JING, 1, true}, BodyCase{ASS_BAO_JING, 2, true},
        BodyCase{ASS_NOTIFY_WIN, 4, true}, BodyCase{ASS_ROUND_END, 40, true}, BodyCase{ASS_ROUND_END, 0, false},
        BodyCase{ASS_GAME_VOICE, 5, false}, BodyCase{ASS_GAME_VOICE, 6, true}, BodyCase{ASS_GAME_VOICE, 261, true},
        BodyCase{ASS_GAME_VOICE, 4000, true}, BodyCase{49, 0, false}, BodyCase{68, 4, false}, BodyCase{0, 0, false}));

// An empty result means the identifier was refused. It cannot be confused with an empty
// identifier, which still gives one byte, the zero.
TEST(GameMessage, VoiceBodyIsTheIdentifierAndAZero)
{
    EXPECT_EQ(BuildVoiceBody("a1b"), (Bytes{'a', '1', 'b', 0}));
    EXPECT_EQ(BuildVoiceBody(""), (Bytes{0}));
    // The longest identifier allowed: 255 characters and the zero make 256 bytes.
    EXPECT_EQ(BuildVoiceBody(std::string(255, 'v')).size(), 256u);
    // The forwarded record carries 255 bytes and a zero: a longer identifier, or one with a zero inside, is not sent.
    EXPECT_TRUE(BuildVoiceBody(std::string(256, 'v')).empty());
    // The length 5 is needed here: built from the literal alone, the string would end at the inner
    // zero and be the valid identifier "ab".
    EXPECT_TRUE(BuildVoiceBody(std::string("ab\0cd", 5)).empty());
}

TEST(GameMessage, ForwardedVoiceIsReadWithinItsBodyAndField)
{
    CMD_GameVoice voice{};
    // Just the seat byte and the four-byte iVoiceInfo, with no byte of identifier after them.
    Bytes shortBody{1, 0, 0, 0, 0};
    EXPECT_FALSE(ReadGameVoice(shortBody.data(), shortBody.size(), voice));

    // The shortest body accepted, 1 + 4 + 1 bytes. It has no terminator, so the identifier must
    // end where the body does, not run on into what the field held before.
    Bytes oneChar{2, 7, 0, 0, 0, 'x'};
    ASSERT_TRUE(ReadGameVoice(oneChar.data(), oneChar.size(), voice));
    EXPECT_EQ(voice.bSeatNo, 2);
    EXPECT_EQ(voice.iVoiceInfo.get(), 7);
    EXPECT_EQ(VoiceIdOf(voice), "x");

    // A full field with no terminator ends inside the field, and bytes past the record are not read.
    Bytes full(300, 'z');
    full[0] = 1;
    ASSERT_TRUE(ReadGameVoice(full.data(), full.size(), voice));
    EXPECT_EQ(VoiceIdOf(voice), std::string(255, 'z'));
    // Looks at the field directly, not through VoiceIdOf, to show that the stored text is itself
    // terminated and can be used as a C string.
    EXPECT_EQ(std::strlen(voice.szVoiceID), 255u);
}

} // namespace
