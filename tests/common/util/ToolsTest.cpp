/*
 * Pins down the text helpers: the input validators, the escaping of Base64 text for URLs and the
 * splitting of chat messages into text and emoticons. Validators and chat messages run from
 * tables, where each row becomes a test of its own. The hand-written e-mail check is also compared
 * with a regular expression over every short text of a small alphabet, which reaches combinations
 * the table does not list.
 */
#include "common/util/Tools.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using QM::Tools;
using Item = Tools::ChatItem;

// One row of the validator table: the function under test, its input and the expected answer. All
// validators share one signature, so a plain function pointer is enough.
struct ValidatorCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // ASCII letters, digits and underscores.
    const char* name;
    bool (*validator)(std::string_view);
    std::string text;
    bool accepted;
};

class Validators : public ::testing::TestWithParam<ValidatorCase>
{};

TEST_P(Validators, MatchTheWholeText)
{
    // The quotes in the message make an empty text or a trailing space visible.
    EXPECT_EQ(GetParam().validator(GetParam().text), GetParam().accepted) << '"' << GetParam().text << '"';
}

// The Chinese rows test both ends of U+4E00 to U+9FA5 and the code point just outside each end.
// The mixed row splits its literal because a hex escape takes every hex digit that follows:
// "\xADa" would be read as one escape. An empty text passes as a number but fails in the
// letter-and-digit, Chinese and e-mail checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validators,
    ::testing::Values(
        ValidatorCase{"NumberAcceptsEmpty", Tools::verifyNumber, "", true},
        ValidatorCase{"NumberAcceptsDigits", Tools::verifyNumber, "0123456789", true},
        ValidatorCase{"NumberRefusesSign", Tools::verifyNumber, "-1", false},
        ValidatorCase{"NumberRefusesTrailingSpace", Tools::verifyNumber, "12 ", false},
        ValidatorCase{"NumberRefusesFullWidthDigit", Tools::verifyNumber, "1\xEF\xBC\x92", false},
        ValidatorCase{"NumberAndEnglishRefusesEmpty", Tools::verifyNumberAndEnglish, "", false},
        ValidatorCase{"NumberAndEnglishAcceptsMix", Tools::verifyNumberAndEnglish, "Player01", true},
        ValidatorCase{"NumberAndEnglishRefusesUnderscore", Tools::verifyNumberAndEnglish, "player_01", false},
        ValidatorCase{"NumberAndEnglishRefusesNonAscii", Tools::verifyNumberAndEnglish, "caf\xC3\xA9", false},
        ValidatorCase{"ChineseAcceptsChinese", Tools::verifyChinese, "\xE4\xB8\xAD\xE6\x96\x87", true},
        ValidatorCase{"ChineseAcceptsFirstOfRange", Tools::verifyChinese, "\xE4\xB8\x80", true},    // U+4E00
        ValidatorCase{"ChineseAcceptsLastOfRange", Tools::verifyChinese, "\xE9\xBE\xA5", true},     // U+9FA5
        ValidatorCase{"ChineseRefusesPastTheRange", Tools::verifyChinese, "\xE9\xBE\xA6", false},   // U+9FA6
        ValidatorCase{"ChineseRefusesBeforeTheRange", Tools::verifyChinese, "\xE4\xB7\xBF", false}, // U+4DFF
        ValidatorCase{"ChineseRefusesLatinAccent", Tools::verifyChinese, "\xC3\xA9", false},        // é
        ValidatorCase{"ChineseRefusesMixedAscii", Tools::verifyChinese,
                      "\xE4\xB8\xAD"
                      "a",
                      false},
        ValidatorCase{"ChineseRefusesBrokenUtf8", Tools::verifyChinese, "\xE4\xB8", false},
        ValidatorCase{"ChineseRefusesOverlongForm", Tools::verifyChinese, "\xF0\x84\xB8\xAD", false},
        ValidatorCase{"ChineseRefusesEmpty", Tools::verifyChinese, "", false},
        ValidatorCase{"EmailAcceptsPlain", Tools::verifyEmailAddress, "a.b-c_d@qq.com", true},
        ValidatorCase{"EmailAcceptsCountrySuffix", Tools::verifyEmailAddress, "User9@163.com.cn", true},
        ValidatorCase{"EmailRefusesUpperCaseDomain", Tools::verifyEmailAddress, "x@QQ.com", false},
        ValidatorCase{"EmailRefusesShortTld", Tools::verifyEmailAddress, "x@qq.c", false},
        ValidatorCase{"EmailRefusesLongTld", Tools::verifyEmailAddress, "x@qq.info", false},
        ValidatorCase{"EmailRefusesThreeLetterCountry", Tools::verifyEmailAddress, "x@qq.com.com", false},
        ValidatorCase{"EmailRefusesEmptyLocal", Tools::verifyEmailAddress, "@qq.com", false},
        ValidatorCase{"EmailRefusesTwoAts", Tools::verifyEmailAddress, "x@y@qq.com", false},
        ValidatorCase{"EmailRefusesHyphenInDomain", Tools::verifyEmailAddress, "x@q-q.com", false},
        ValidatorCase{"EmailRefusesTrailingText", Tools::verifyEmailAddress, "x@qq.com ", false},
        ValidatorCase{"PhoneAcceptsAnything", Tools::verifyPhone, "not a phone", true},
        ValidatorCase{"PhoneAcceptsEmpty", Tools::verifyPhone, "", true}),
    [](const auto& p) { return std::string(p.param.name); });

// The e-mail check is written by hand (no backtracking, no recursion on long input); it must accept exactly what the
// pattern "([0-9A-Za-z\-_\.]+)@([0-9a-z]+\.[a-z]{2,3}(\.[a-z]{2})?)" accepts as a whole match.
TEST(VerifyEmailAddress, AgreesWithThePatternOnEveryShortText)
{
    const std::regex pattern(R"(([0-9A-Za-z\-_\.]+)@([0-9a-z]+\.[a-z]{2,3}(\.[a-z]{2})?))");
    // One character for each kind the pattern tells apart: 'a' fits every letter class, '1' cannot
    // stand in an ending, 'Z' and '-' are good only before the '@', and '.' and '@' separate the
    // parts.
    const std::string alphabet = "a1.@Z-";
    std::string text;
    int disagreements = 0;
    // Builds the texts depth first in the one shared string. A lambda cannot name itself, so it
    // receives itself as the argument `self`.
    const auto visit = [&](auto&& self, std::size_t length) -> void {
        // Only texts of the full length are compared. Shorter ones had their turn in an earlier
        // pass of the loop below.
        if (text.size() == length) {
            if (Tools::verifyEmailAddress(text) != std::regex_match(text, pattern)) {
                ADD_FAILURE() << '"' << text << '"';
                ++disagreements;
            }
            return;
        }
        for (const char c : alphabet) {
            text.push_back(c);
            self(self, length);
            text.pop_back();
            // Gives up after the sixth disagreement instead of flooding the output. The test comes
            // after pop_back(), so every level leaves the string as it found it.
            if (disagreements > 5) {
                return;
            }
        }
    };
    for (std::size_t length = 0; length <= 7; ++length) {
        visit(visit, length);
    }
}

TEST(Base64UrlEncode, ReplacesPlusAndSlashAndKeepsEquals)
{
    // 0x2B and 0x2F are the ASCII codes of '+' and '/'.
    EXPECT_EQ(Tools::base64urlencode("a+b/c="), "a%2Bb%2Fc=");
    EXPECT_EQ(Tools::base64urlencode("++//=="), "%2B%2B%2F%2F==");
    EXPECT_EQ(Tools::base64urlencode("QUJD"), "QUJD");
    EXPECT_EQ(Tools::base64urlencode(""), "");
}

struct ChatCase
{
    const char* name;
    std::string text;
    // The expected pieces, last piece of the message first.
    std::vector<Item> items;
};

class ParseChatMsg : public ::testing::TestWithParam<ChatCase>
{};

TEST_P(ParseChatMsg, ListsItemsFromTheEndOfTheMessage)
{
    EXPECT_EQ(Tools::parseChatMsg(GetParam().text), GetParam().items);
}

// An emoticon is the mark "/:" and up to two bytes after it. "/:0" still gives the code "0", while
// a mark with nothing behind it, or with another mark right behind it, gives no item. In "x//:ab"
// only the second slash belongs to the mark, so "x/" stays text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseChatMsg,
    ::testing::Values(
        ChatCase{"Empty", "", {}}, ChatCase{"PlainOnly", "hello", {{Item::Text, "hello"}}},
        ChatCase{"TextEmoticonText", "hi/:01yo", {{Item::Text, "yo"}, {Item::Emoticon, "01"}, {Item::Text, "hi"}}},
        ChatCase{"EmoticonAlone", "/:01", {{Item::Emoticon, "01"}}},
        ChatCase{"ShortCode", "ab/:0", {{Item::Emoticon, "0"}, {Item::Text, "ab"}}},
        ChatCase{"EmptyCodeIsLeftOut", "a/:", {{Item::Text, "a"}}},
        ChatCase{"TwoEmoticons", "/:01/:02", {{Item::Emoticon, "02"}, {Item::Emoticon, "01"}}},
        ChatCase{"TextBetweenEmoticons",
                 "/:01abc/:02",
                 {{Item::Emoticon, "02"}, {Item::Text, "abc"}, {Item::Emoticon, "01"}}},
        ChatCase{"ColonWithoutSlashIsText", ":ab", {{Item::Text, ":ab"}}},
        ChatCase{"SlashBeforeTheMarkStaysText", "x//:ab", {{Item::Emoticon, "ab"}, {Item::Text, "x/"}}},
        ChatCase{"MarkRightAfterAMark", "/:/:ab", {{Item::Emoticon, "ab"}}},
        ChatCase{"CodeTakesTwoBytes", "/:abcd", {{Item::Text, "cd"}, {Item::Emoticon, "ab"}}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
