/*
 * Checks the text helpers: conversion between GBK and UTF-8, UTF-8 detection, URL escaping, hex
 * digits and the text form of IPv4 addresses. Most tests are tables whose rows hold a name, an
 * input and the expected result, and the name becomes part of the test's name. Failures surface
 * differently by layer: code_convert returns -1, GB2312ToUtf8 falls back to its input, and
 * Utf8ToGB2312 gives an empty text. The URL tests run the free functions and the class methods on
 * the same rows, so the two must stay in step.
 */
#include "common/util/QMConverCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using QM::QMConverCode;

// GBK bytes of a few texts, and the same texts in UTF-8.
const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";          // 中文
const std::string kGbkHello = "\xC4\xE3\xBA\xC3";            // 你好
const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const std::string kUtf8Hello = "\xE4\xBD\xA0\xE5\xA5\xBD";   // 你好
const std::string kUtf8Emoji = "\xF0\x9F\x98\x80";           // U+1F600, outside GBK

struct ConversionCase
{
    // GoogleTest takes this as the test's suffix, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    std::string input;
    std::string expected;
};

class GbkToUtf8 : public ::testing::TestWithParam<ConversionCase>
{};

TEST_P(GbkToUtf8, GivesTheExpectedText)
{
    EXPECT_EQ(QMConverCode::GB2312ToUtf8(GetParam().input), GetParam().expected);
}

// Input that is already UTF-8 must not be converted a second time. Pure ASCII does not count as
// UTF-8 in the detector, so it goes through the converter, which leaves it as it is. Chinese grows
// on the way: two GBK characters of 2 bytes each become 6 bytes of UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, GbkToUtf8,
    ::testing::Values(ConversionCase{"AsciiThroughTheConverterUnchanged", "Room 12: ready?", "Room 12: ready?"},
                      ConversionCase{"Utf8ChineseReturnedAsItIs", kUtf8Chinese, kUtf8Chinese},
                      ConversionCase{"GbkChineseConverted", kGbkChinese, kUtf8Chinese},
                      ConversionCase{"GbkMixedWithAscii", "ID " + kGbkHello + "!", "ID " + kUtf8Hello + "!"},
                      // An incomplete GBK character cannot be converted: the input comes back.
                      ConversionCase{"BrokenGbkFallsBackToTheInput", "x\xD6", "x\xD6"},
                      ConversionCase{"EmptyStaysEmpty", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

class Utf8ToGbk : public ::testing::TestWithParam<ConversionCase>
{};

TEST_P(Utf8ToGbk, GivesTheExpectedText)
{
    EXPECT_EQ(QMConverCode::Utf8ToGB2312(GetParam().input), GetParam().expected);
}

// A failure loses the whole text, including the part that could be converted: the broken row
// starts with a valid "ab" and still gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToGbk,
    ::testing::Values(ConversionCase{"AsciiUnchanged", "player_01", "player_01"},
                      ConversionCase{"ChineseConverted", kUtf8Chinese, kGbkChinese},
                      ConversionCase{"MixedText", "ID " + kUtf8Hello + "!", "ID " + kGbkHello + "!"},
                      // A character GBK cannot represent gives the empty text, not the UTF-8 input.
                      ConversionCase{"UnrepresentableCharacterGivesEmpty", kUtf8Chinese + kUtf8Emoji, ""},
                      ConversionCase{"BrokenUtf8GivesEmpty", "ab\xE4\xB8", ""},
                      ConversionCase{"EmptyGivesEmpty", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(QMConverCode, NullPointersGiveTheEmptyText)
{
    // The cast selects the pointer form of the method, since the methods are also called with
    // std::string.
    EXPECT_EQ(QMConverCode::GB2312ToUtf8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(QMConverCode::Utf8ToGB2312(static_cast<const char*>(nullptr)), "");
}

TEST(QMConverCode, ConversionStopsAtTheTextsTerminator)
{
    // Texts of the wire are NUL-terminated arrays; whatever follows the terminator is not part of the text.
    const char field[8] = {'\xD6', '\xD0', 0, '\xCE', '\xC4', 0, 0, 0};
    // Only D6 D0, the first character, is converted. CE C4 after the zero byte would add a second
    // character if the array size were used as the length.
    EXPECT_EQ(QMConverCode::GB2312ToUtf8(field), "\xE4\xB8\xAD");
}

TEST(CodeConvert, ClearsTheWholeOutputAndTerminatesTheResult)
{
    char out[16];
    // The filler makes any byte the conversion leaves untouched show up in the loop below.
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(QM::code_convert("gbk", "utf-8", kGbkChinese.data(), kGbkChinese.size(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), kUtf8Chinese);
    // The text takes bytes 0 to 5, so bytes 6 to 15 must all be zero, the first of them being the
    // terminator.
    for (std::size_t i = kUtf8Chinese.size(); i < sizeof out; ++i) {
        EXPECT_EQ(out[i], 0) << "byte " << i;
    }
}

TEST(CodeConvert, ReportsFailures)
{
    char out[16];
    const std::string input = "abc";
    EXPECT_EQ(QM::code_convert("no-such-charset", "utf-8", input.data(), input.size(), out, sizeof out), -1);
    // The character is valid UTF-8 but has no GBK form, so the conversion fails although both
    // charsets are known.
    EXPECT_EQ(QM::code_convert("utf-8", "gbk", kUtf8Emoji.data(), kUtf8Emoji.size(), out, sizeof out), -1);
    EXPECT_EQ(out[0], 0) << "a failed conversion leaves a cleared buffer";
    // Six bytes of UTF-8 need seven with the terminator: a buffer of six is too small, one of seven suffices.
    char six[6];
    EXPECT_EQ(QM::code_convert("gbk", "utf-8", kGbkChinese.data(), kGbkChinese.size(), six, sizeof six), -1);
    char seven[7];
    EXPECT_EQ(QM::code_convert("gbk", "utf-8", kGbkChinese.data(), kGbkChinese.size(), seven, sizeof seven), 0);
    EXPECT_EQ(std::string(seven), kUtf8Chinese);
    // A stated size of 0 leaves no room even for the terminator, so the call fails whatever the
    // real buffer holds.
    EXPECT_EQ(QM::code_convert("gbk", "utf-8", input.data(), input.size(), out, 0), -1);
}

struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool utf8;
};

class IsTextUtf8 : public ::testing::TestWithParam<Utf8Case>
{};

TEST_P(IsTextUtf8, ClassifiesTheBytes)
{
    EXPECT_EQ(QM::IsTextUTF8(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().utf8);
}

// A true result needs at least one multi-byte sequence and no malformed one, which is why empty
// and pure ASCII texts give false. A lead byte fixes how many continuation bytes must follow: E4
// asks for two, so E4 B8 at the end is incomplete. In the GBK row D6 looks like a two-byte lead,
// but D0 is not a continuation byte. The old six-byte form is accepted too.
INSTANTIATE_TEST_SUITE_P(Cases, IsTextUtf8,
                         ::testing::Values(Utf8Case{"EmptyText", "", false}, Utf8Case{"PureAscii", "hello", false},
                                           Utf8Case{"Chinese", kUtf8Chinese, true},
                                           Utf8Case{"TwoByteCharacter", "caf\xC3\xA9", true},
                                           Utf8Case{"FourByteCharacter", kUtf8Emoji, true},
                                           Utf8Case{"OldSixByteForm", "\xFC\x80\x80\x80\x80\x80", true},
                                           Utf8Case{"LoneContinuationByte", "\x80", false},
                                           Utf8Case{"EndsInsideASequence", "ab\xE4\xB8", false},
                                           Utf8Case{"AsciiWhereAContinuationIsExpected", "\xC3\x28", false},
                                           Utf8Case{"GbkChinese", kGbkChinese, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Serves both directions: for encoding the input is raw bytes, for decoding it is the escaped
// text.
struct UrlCase
{
    const char* name;
    std::string input;
    std::string expected;
};

class UrlEncode : public ::testing::TestWithParam<UrlCase>
{};

TEST_P(UrlEncode, EncodesByteByByte)
{
    EXPECT_EQ(QM::url_encode(GetParam().input), GetParam().expected);
    EXPECT_EQ(QMConverCode::QMURLEncode(GetParam().input), GetParam().expected);
}

// Letters, digits and - _ . ~ are copied, a space becomes a plus, and any other byte becomes a
// percent sign with two lower-case digits, high half first: '=' is 0x3D and gives %3d. The row
// with control bytes passes its length explicitly, because otherwise the string would end at the
// zero byte.
INSTANTIATE_TEST_SUITE_P(Cases, UrlEncode,
                         ::testing::Values(UrlCase{"SpaceBecomesPlusTildeStays", "a b~", "a+b~"},
                                           UrlCase{"HighByteLowerCaseHex", "\xE4", "%e4"},
                                           UrlCase{"UnreservedCopied", "AZaz09-_.~", "AZaz09-_.~"},
                                           UrlCase{"QueryCharactersEscaped", "a&b=c?d/e+f%",
                                                   "a%26b%3dc%3fd%2fe%2bf%25"},
                                           UrlCase{"ControlAndNulBytes", std::string("\x01\0\x7f", 3), "%01%00%7f"},
                                           UrlCase{"Empty", "", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

class UrlDecode : public ::testing::TestWithParam<UrlCase>
{};

TEST_P(UrlDecode, DecodesByteByByte)
{
    EXPECT_EQ(QM::url_decode(GetParam().input), GetParam().expected);
    EXPECT_EQ(QMConverCode::QMURLDeCode(GetParam().input), GetParam().expected);
}

// A percent sign with fewer than two characters after it is dropped and the rest copied, so "ab%2"
// gives "ab2". Invalid digits are still computed: "%4x" is 4 * 16 + 33 = 97, an 'a', and "%zz" is
// 35 * 16 + 35 = 595, or 0x253, of which 0x53 remains. Decoding makes a single pass, so "%2525"
// ends as "%25".
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlDecode,
    ::testing::Values(UrlCase{"PercentWithOneDigitIsDropped", "%4", "4"}, UrlCase{"LonePercentGivesEmpty", "%", ""},
                      UrlCase{"EscapeThenPlus", "%41+", "A "}, UrlCase{"MixedCaseDigits", "%e4%B8%Ad", "\xE4\xB8\xAD"},
                      UrlCase{"PercentNearTheEnd", "ab%2", "ab2"},
                      // Invalid digits follow the arithmetic: 'x' counts 33 and 'z' 35, low 8 bits kept.
                      UrlCase{"InvalidDigitsDecodedByTheRule", "%4x%zz", std::string("a") + static_cast<char>(0x53)},
                      UrlCase{"PercentEscapeOfPercent", "%2525", "%25"},
                      UrlCase{"PlainTextCopied", "abc-1.2", "abc-1.2"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Url, EveryByteSurvivesEncodeThenDecode)
{
    std::string all;
    // The counter is an int because an unsigned char would wrap to 0 before reaching 256 and the
    // loop would never end.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // The set includes the plus, the percent sign, the space and the zero byte. A literal plus
    // survives only because it is encoded as %2b; left alone it would decode to a space.
    EXPECT_EQ(QM::url_decode(QM::url_encode(all)), all);
}

TEST(Hex, DigitValuesAndDigits)
{
    const std::vector<std::pair<char, int>> values = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}};
    for (const auto& [digit, value] : values) {
        EXPECT_EQ(QM::from_hex(static_cast<unsigned char>(digit)), value) << digit;
    }
    EXPECT_EQ(QM::to_hex(0), '0');
    EXPECT_EQ(QM::to_hex(10), 'a');
    // 0x3F has 15 in its low half, hence 'f'; the upper bits must not shift the lookup.
    EXPECT_EQ(QM::to_hex(0x3F), 'f') << "only the low four bits count";
}

TEST(GetIPStrFromUint, WritesTheMostSignificantByteFirst)
{
    // 0xC0A80164 splits into C0, A8, 01 and 64, that is 192, 168, 1 and 100. The order follows the
    // number's value, not how the machine stores it.
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0x7F000001u, "127.0.0.1"}, {0xC0A80164u, "192.168.1.100"}, {0u, "0.0.0.0"}, {0xFFFFFFFFu, "255.255.255.255"}};
    for (const auto& [address, text] : cases) {
        EXPECT_EQ(QMConverCode::GetIPStrFromUint(address), text);
    }
}

} // namespace
