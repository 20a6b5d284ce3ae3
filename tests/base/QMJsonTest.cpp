/*
 * Checks that the bounded JSON reader accepts nesting up to its limit, refuses anything deeper or
 * malformed with a fitting RapidJSON error code, and leaves the document null after a refusal. A
 * table of texts drives one parameterised test, with two helpers building texts of an exact depth
 * around the limit. A separate test covers the values read, the reuse of a document and texts that
 * end without a terminator.
 */
#include "base/QMJson.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::test {
namespace {

std::string nested(int depth, const std::string& inside = "")
{
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

// Each level but the innermost opens with a key, and the innermost is a closed pair, so one brace
// fewer is added at the end: depth 3 gives {"a":{"a":{}}}. The depth must be at least 1, as 0
// would turn the count of closing braces into a huge unsigned number.
std::string nestedObjects(int depth)
{
    std::string out;
    for (int i = 0; i < depth; ++i) {
        out += i + 1 < depth ? "{\"a\":" : "{}";
    }
    return out + std::string(static_cast<std::size_t>(depth - 1), '}');
}

// The name becomes the suffix of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct JsonCase
{
    const char* name;
    std::string text;
    bool read;
    rapidjson::ParseErrorCode error;
};

class BoundedJson : public ::testing::TestWithParam<JsonCase>
{};

TEST_P(BoundedJson, ReadsWhatFitsAndRefusesTheRestWithItsReason)
{
    rapidjson::Document d;
    rapidjson::ParseResult result;
    EXPECT_EQ(QM::parseJson(d, GetParam().text, &result), GetParam().read);
    EXPECT_EQ(result.Code(), GetParam().error);
    if (!GetParam().read) {
        EXPECT_TRUE(d.IsNull()) << "a refused text leaves nothing behind";
    }
}

// The depth cases come in pairs, at the limit and one past it, for arrays and objects alike. The
// unclosed openings must end with the termination code: a syntax code would mean that the reader
// had gone on to the missing brackets instead of stopping at the limit.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedJson,
    ::testing::Values(
        JsonCase{"AnObject", R"({"a": [1, {"b": "c"}], "d": null})", true, rapidjson::kParseErrorNone},
        JsonCase{"AtTheDepthLimit", nested(static_cast<int>(QM::kMaxJsonDepth)), true, rapidjson::kParseErrorNone},
        JsonCase{"OnePastTheDepthLimit", nested(static_cast<int>(QM::kMaxJsonDepth) + 1), false,
                 rapidjson::kParseErrorTermination},
        JsonCase{"ObjectsAtTheDepthLimit", nestedObjects(static_cast<int>(QM::kMaxJsonDepth)), true,
                 rapidjson::kParseErrorNone},
        JsonCase{"ObjectsOnePastTheDepthLimit", nestedObjects(static_cast<int>(QM::kMaxJsonDepth) + 1), false,
                 rapidjson::kParseErrorTermination},
        // Far deeper than any thread's stack would take recursively.
        JsonCase{"ThreeHundredThousandOpenings", std::string(300000, '['), false, rapidjson::kParseErrorTermination},
        JsonCase{"BracketsInsideTextsAreText",
                 R"(["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["])", true,
                 rapidjson::kParseErrorNone},
        JsonCase{"TrailingGarbage", R"({"a": 1} x)", false, rapidjson::kParseErrorDocumentRootNotSingular},
        JsonCase{"Empty", "", false, rapidjson::kParseErrorDocumentEmpty},
        JsonCase{"Cut", R"({"a": [1, 2)", false, rapidjson::kParseErrorArrayMissCommaOrSquareBracket}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BoundedJsonDocument, KeepsTheValuesItRead)
{
    rapidjson::Document d;
    ASSERT_TRUE(QM::parseJson(d, R"({"port": 3016, "host": "h", "list": [true, 2.5]})"));
    ASSERT_TRUE(d.IsObject());
    EXPECT_EQ(d["port"].GetInt(), 3016);
    EXPECT_STREQ(d["host"].GetString(), "h");
    EXPECT_TRUE(d["list"][0].GetBool());
    EXPECT_DOUBLE_EQ(d["list"][1].GetDouble(), 2.5);
    // A second read into the same document replaces the first.
    ASSERT_FALSE(QM::parseJson(d, "["));
    EXPECT_TRUE(d.IsNull());
    // The text ends where its view ends, not at a terminator.
    const std::string longer = "[1] trailing";
    // The view covers just "[1]", so the read succeeds although other characters follow in memory;
    // the whole string then fails on them.
    EXPECT_TRUE(QM::parseJson(d, std::string_view(longer).substr(0, 3)));
    EXPECT_FALSE(QM::parseJson(d, longer));
}

} // namespace
} // namespace velmora::test
