/*
 * Exercises the pooled message record: how its selector key is formed, how a header and body are
 * copied in, which input is refused, and what a reused record still shows. Records come from one
 * pool shared by the whole process, so a test takes one with getMessage, fills it through
 * setMessage, and gives it back with releaseMessage. Pool state therefore carries over from test
 * to test, and the checks on the pool compare against a count taken beforehand or a lower bound
 * where it matters.
 */
#include "network/QMSocketMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QM::QMSocketMessage;
using QM::tagNetMessageHead;

tagNetMessageHead head(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t bodySize)
{
    tagNetMessageHead h;
    // The total counts the 20 header bytes as well, so a 4096-byte body gives 4116.
    h.uTotalSize = 20 + bodySize;
    h.bMainID = mainId;
    h.bAssistantID = assistantId;
    h.bHandleCode = 1;
    return h;
}

struct KeyCase
{
    std::uint32_t mainId;
    std::uint32_t assistantId;
    const char* key;
};

class SelectorKey : public ::testing::TestWithParam<KeyCase>
{};

// Checks both ways to a key: setMessage builds it when no ready-made key is passed, and
// formatSelectorKey writes it to a caller's buffer and returns the length without the terminator,
// 5 for "100_5".
TEST_P(SelectorKey, IsMainUnderscoreAssistantInDecimal)
{
    const KeyCase& c = GetParam();
    QMSocketMessage* record = QMSocketMessage::getMessage();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->setMessage(head(c.mainId, c.assistantId, 0), nullptr, 0));
    EXPECT_STREQ(record->selectorKey, c.key);
    EXPECT_EQ(record->key(), c.key);
    QMSocketMessage::releaseMessage(record);

    char buffer[QM::NetLimits::kSelectorKeyBytes];
    EXPECT_EQ(QMSocketMessage::formatSelectorKey(c.mainId, c.assistantId, buffer), std::string(c.key).size());
    EXPECT_STREQ(buffer, c.key);
}

// Zero must still print as a digit. The last case has both ids at the 32-bit maximum, the longest
// key possible: 10 + 1 + 10 = 21 characters, or 22 bytes with the terminator.
INSTANTIATE_TEST_SUITE_P(Keys, SelectorKey,
                         ::testing::Values(KeyCase{100, 5, "100_5"}, KeyCase{1, 2, "1_2"}, KeyCase{0, 0, "0_0"},
                                           KeyCase{180, 61, "180_61"},
                                           KeyCase{4294967295u, 4294967295u, "4294967295_4294967295"}));

TEST(SocketMessage, NewRecordIsEmpty)
{
    QMSocketMessage* record = QMSocketMessage::getMessage();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->messageHead.uTotalSize, 0u);
    EXPECT_EQ(record->messageHead.bMainID, 0u);
    EXPECT_EQ(record->bodySize, 0);
    EXPECT_EQ(record->status, QM::SocketStatus_None);
    EXPECT_STREQ(record->selectorKey, "");
    for (std::uint8_t b : record->body) {
        // ASSERT stops at the first wrong byte instead of reporting thousands of them.
        ASSERT_EQ(b, 0);
    }
    QMSocketMessage::releaseMessage(record);
}

TEST(SocketMessage, CopiesHeaderAndBody)
{
    std::vector<std::uint8_t> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The values run 1, 8, 15 and so on, and repeat only after 256 bytes, so a copy shifted by
        // a few bytes would not compare equal.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    QMSocketMessage* record = QMSocketMessage::getMessage();
    ASSERT_NE(record, nullptr);
    // 4096 bytes is accepted and 4097 is refused in the next test; together they pin the limit.
    ASSERT_TRUE(record->setMessage(head(101, 3, 4096), bytes.data(), bytes.size()));
    EXPECT_EQ(record->messageHead.bMainID, 101u);
    EXPECT_EQ(record->messageHead.bHandleCode, 1u);
    EXPECT_EQ(record->bodySize, 4096);
    EXPECT_EQ(std::vector<std::uint8_t>(record->body, record->body + 4096), bytes);
    QMSocketMessage::releaseMessage(record);
}

TEST(SocketMessage, RefusesABodyLongerThanARecord)
{
    std::vector<std::uint8_t> bytes(4097, 0xAB);
    QMSocketMessage* record = QMSocketMessage::getMessage();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->setMessage(head(1, 1, 4097), bytes.data(), bytes.size()));
    EXPECT_EQ(record->bodySize, 0);
    EXPECT_EQ(record->body[0], 0);
    // A null body is accepted only with size 0, as other tests pass it; with a size of 4 it is
    // refused.
    EXPECT_FALSE(record->setMessage(head(1, 1, 4), nullptr, 4));
    QMSocketMessage::releaseMessage(record);
}

TEST(SocketMessage, ReusedRecordShowsNoBytesOfItsPreviousMessage)
{
    // A short body reads as zeros after its end, never as an earlier message's bytes.
    std::vector<std::uint8_t> longBody(3000, 0xEE);
    QMSocketMessage* first = QMSocketMessage::getMessage();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->setMessage(head(180, 1, 3000), longBody.data(), longBody.size()));
    QMSocketMessage::releaseMessage(first);

    QMSocketMessage* second = QMSocketMessage::getMessage();
    // The zero checks below prove something only if this is the block that held the 0xEE bytes,
    // hence ASSERT.
    ASSERT_EQ(second, first) << "the pool hands out the block released last";
    const std::uint8_t shortBody[2] = {1, 2};
    ASSERT_TRUE(second->setMessage(head(180, 2, 2), shortBody, 2));
    EXPECT_EQ(second->body[0], 1);
    EXPECT_EQ(second->body[1], 2);
    for (std::size_t i = 2; i < sizeof second->body; ++i) {
        ASSERT_EQ(second->body[i], 0) << i;
    }
    // setMessage over a longer earlier body of the same record clears the tail too.
    ASSERT_TRUE(second->setMessage(head(180, 3, 3000), longBody.data(), longBody.size()));
    ASSERT_TRUE(second->setMessage(head(180, 4, 2), shortBody, 2));
    // Indexes 2 and 2999 are the first and last bytes that the 3000-byte body would have left
    // behind.
    EXPECT_EQ(second->body[2], 0);
    EXPECT_EQ(second->body[2999], 0);
    QMSocketMessage::releaseMessage(second);
}

TEST(SocketMessage, TakesAReadyMadeKeyAndRefusesOneThatDoesNotFit)
{
    QMSocketMessage* record = QMSocketMessage::getMessage();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->setMessage(head(180, 52, 0), nullptr, 0, "180_52", 6));
    EXPECT_STREQ(record->selectorKey, "180_52");
    const std::string tooLong(24, '9');
    // The header passed here has main id 1, so finding 180 afterwards shows that a refused key
    // leaves the header alone too.
    EXPECT_FALSE(record->setMessage(head(1, 2, 0), nullptr, 0, tooLong.c_str(), tooLong.size()));
    EXPECT_STREQ(record->selectorKey, "180_52") << "the record is unchanged";
    EXPECT_EQ(record->messageHead.bMainID, 180u);
    QMSocketMessage::releaseMessage(record);
}

TEST(SocketMessage, ReleasingNoRecordIsIgnored)
{
    const std::size_t before = QM::gMemPool.freeCount();
    QMSocketMessage::releaseMessage(nullptr);
    EXPECT_EQ(QM::gMemPool.freeCount(), before);
}

TEST(SocketMessage, ProcessPoolHoldsRecordsWithItsLimits)
{
    EXPECT_EQ(QM::gMemPool.blockSize(), sizeof(QMSocketMessage));
    EXPECT_EQ(QM::gMemPool.maxCount(), 1024u);
    // A lower bound, so the check still holds if the pool has made more records by now.
    EXPECT_GE(QM::gMemPool.createdCount(), 32u) << "32 records are made at start";
    EXPECT_EQ(&QM::gMemPool, &QM::messagePool());
}

} // namespace
