/*
 * Checks how a received message finds its handler and how its body is read. The body rules are
 * first tried alone on plain sizes. Then whole messages go through dispatch into a small session
 * that writes down which handler ran, and finally the readers are used on bodies shorter than the
 * record asked for. `Pair`, five packed bytes, is the record from which the sizes in the tables
 * are reckoned, and `Message` lends the later tests a record of the pool for the length of a
 * scope.
 */
#include "network/QMDispatchTable.h"

#include "network/QMSocketMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

using QM::kAnyId;
using QM::QMBodyRule;
using QM::QMMessageRoute;
using QM::QMSocketMessage;

#pragma pack(push, 1)
// Packed, so that `b` follows `a` directly as in a message body. With normal alignment the struct
// would take 8 bytes, and the sizes in the case tables would no longer fit.
struct Pair
{
    std::uint8_t a;
    std::uint32_t b;
};
#pragma pack(pop)
// Stops the build if the packing is not in effect, before a table gives misleading failures.
static_assert(sizeof(Pair) == 5);

// A record of the pool filled with a message, given back when it goes out of scope.
struct Message
{
    // Leaves `record` null when the pool has no block or the message is refused, so each test
    // asserts `record` before using it.
    Message(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, std::vector<std::uint8_t> body)
        : record(QMSocketMessage::getMessage(), &QMSocketMessage::releaseMessage)
    {
        QM::tagNetMessageHead head;
        // The total counts the 20-byte head as well: a body of 5 bytes gives 25.
        head.uTotalSize = static_cast<std::uint32_t>(20 + body.size());
        head.bMainID = mainId;
        head.bAssistantID = assistantId;
        head.bHandleCode = handleCode;
        // Resetting gives a record that could not be filled back to the pool at once.
        if (!record || !record->setMessage(head, body.data(), body.size())) {
            record.reset();
        }
    }
    // The deleter returns the record to the pool instead of deleting it, and it is not called for
    // null. Being move-only, the pointer also keeps a record from being given back twice.
    std::unique_ptr<QMSocketMessage, void (*)(QMSocketMessage*)> record;
};

// ---- Body rules ------------------------------------------------------------------------------------------------

struct RuleCase
{
    // Shown only when a case fails; several cases share one name, so the size is printed with it.
    const char* name;
    QMBodyRule rule;
    std::size_t size;
    bool accepted;
};

class BodyRule : public ::testing::TestWithParam<RuleCase>
{};

TEST_P(BodyRule, AcceptsExactlyTheSizesItNames)
{
    // Only the size goes in: a rule decides without seeing the bytes.
    const RuleCase& c = GetParam();
    EXPECT_EQ(c.rule.accepts(c.size), c.accepted) << c.name << " with " << c.size << " bytes";
}

// With a record of 5 bytes, records(1, 8) needs 8 + 5 = 13, so 12 is refused and 13 accepted.
// records() puts up with an incomplete tail: 7 bytes are one record and 2 more. wholeRecords()
// does not, so 9 and 11 are refused while 5 and 10 pass.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BodyRule,
    ::testing::Values(RuleCase{"any", QMBodyRule::any(), 0, true}, RuleCase{"any", QMBodyRule::any(), 4096, true},
                      RuleCase{"exactly a record", QMBodyRule::exactly<Pair>(), 5, true},
                      RuleCase{"exactly a record", QMBodyRule::exactly<Pair>(), 4, false},
                      RuleCase{"exactly a record", QMBodyRule::exactly<Pair>(), 6, false},
                      RuleCase{"exactly a record", QMBodyRule::exactly<Pair>(), 0, false},
                      RuleCase{"at least a record", QMBodyRule::atLeast<Pair>(), 4, false},
                      RuleCase{"at least a record", QMBodyRule::atLeast<Pair>(), 5, true},
                      RuleCase{"at least a record", QMBodyRule::atLeast<Pair>(), 4096, true},
                      RuleCase{"any number of records", QMBodyRule::records<Pair>(), 0, true},
                      RuleCase{"any number of records", QMBodyRule::records<Pair>(), 7, true},
                      RuleCase{"one record or more", QMBodyRule::records<Pair>(1), 4, false},
                      RuleCase{"one record or more", QMBodyRule::records<Pair>(1), 9, true},
                      RuleCase{"records behind 8 bytes", QMBodyRule::records<Pair>(0, 8), 7, false},
                      RuleCase{"records behind 8 bytes", QMBodyRule::records<Pair>(0, 8), 8, true},
                      RuleCase{"records behind 8 bytes", QMBodyRule::records<Pair>(1, 8), 12, false},
                      RuleCase{"records behind 8 bytes", QMBodyRule::records<Pair>(1, 8), 13, true},
                      RuleCase{"whole records", QMBodyRule::wholeRecords<Pair>(1), 0, false},
                      RuleCase{"whole records", QMBodyRule::wholeRecords<Pair>(1), 5, true},
                      RuleCase{"whole records", QMBodyRule::wholeRecords<Pair>(1), 9, false},
                      RuleCase{"whole records", QMBodyRule::wholeRecords<Pair>(1), 10, true},
                      RuleCase{"whole records", QMBodyRule::wholeRecords<Pair>(1), 11, false}));

// ---- Rows and dispatch -----------------------------------------------------------------------------------------

class Session
{
public:
    // One entry for each handler call, in order, so an empty list proves that nobody was called.
    std::vector<std::string> heard;

    // Notes the handle code, which is fixed by this handler's row; rest() notes the assistant id,
    // which its row leaves open.
    void one(QMSocketMessage& m) { heard.push_back("one " + std::to_string(m.messageHead.bHandleCode)); }
    void rest(QMSocketMessage& m) { heard.push_back("rest " + std::to_string(m.messageHead.bAssistantID)); }
    void pair(QMSocketMessage& m)
    {
        // Copies the record out of the body, so the fields are read from a local and not from the
        // message's buffer.
        const Pair p = QM::recordOf<Pair>(m);
        heard.push_back("pair " + std::to_string(p.a) + " " + std::to_string(p.b));
    }
    // Hears of a body that its row's rule turned down, and notes the size that was refused.
    void refused(QMSocketMessage& m) { heard.push_back("refused " + std::to_string(QM::bodySize(m))); }

    static QM::QMDispatchTable<Session> routes()
    {
        using B = QMBodyRule;
        // Order matters: the row for handle code 7 stands before the family's wild card, which
        // would otherwise take that message too. The rows are static, so they outlive the call
        // whichever way the returned table holds them.
        static constexpr QMMessageRoute<Session> kRoutes[] = {
            {1, 1, kAnyId, B::any(), nullptr},             // known, ignored
            {1, 2, 7, B::any(), &Session::one},            // one handle code first ...
            {1, kAnyId, kAnyId, B::any(), &Session::rest}, // ... then the rest of the family
            {2, 3, kAnyId, B::exactly<Pair>(), &Session::pair, &Session::refused},
            {2, 4, kAnyId, B::exactly<Pair>(), &Session::pair},
        };
        return kRoutes;
    }
};

// A message and what should come of it. `handled` is dispatch's result, which is false also for a
// row without a handler and for a body refused by its rule, even when the hook has heard it.
struct RouteCase
{
    std::uint32_t mainId;
    std::uint32_t assistantId;
    std::uint32_t handleCode;
    std::vector<std::uint8_t> body;
    bool handled;
    std::vector<std::string> heard;
};

class DispatchTable : public ::testing::TestWithParam<RouteCase>
{};

TEST_P(DispatchTable, TheFirstMatchingRowTakesAMessageAndAnythingElseIsDenied)
{
    const RouteCase& c = GetParam();
    Message message(c.mainId, c.assistantId, c.handleCode, c.body);
    ASSERT_TRUE(message.record);
    // A new session for each case, so `heard` holds only what this one message caused.
    Session session;
    EXPECT_EQ(QM::dispatch<Session>(session, Session::routes(), *message.record), c.handled);
    EXPECT_EQ(session.heard, c.heard);
}

// The body 1, 2, 0, 0, 0 reads as a = 1 and, with the low byte first, b = 2. One byte less breaks
// the exact size: refused() then hears 4 and the result is still false. The row for 2/4 has the
// same rule but no hook, so its 6 bytes leave no trace.
INSTANTIATE_TEST_SUITE_P(
    Rows, DispatchTable,
    ::testing::Values(RouteCase{1, 1, 0, {}, false, {}},                       // a row without a handler
                      RouteCase{1, 2, 7, {}, true, {"one 7"}},                 // its own handle code
                      RouteCase{1, 2, 8, {}, true, {"rest 2"}},                // another: the family's row
                      RouteCase{1, 9, 7, {9}, true, {"rest 9"}},               // any assistant id
                      RouteCase{2, 3, 0, {1, 2, 0, 0, 0}, true, {"pair 1 2"}}, // the record's size
                      RouteCase{2, 3, 0, {1, 2, 0, 0}, false, {"refused 4"}},  // too short: the hook hears it
                      RouteCase{2, 4, 0, {1, 2, 0, 0, 0, 0}, false, {}},       // too long, no hook: silence
                      RouteCase{2, 5, 0, {}, false, {}},                       // an assistant id without a row
                      RouteCase{3, 1, 0, {}, false, {}},                       // a main id without a row
                      RouteCase{kAnyId, kAnyId, kAnyId, {}, false, {}}));      // the wild card is no id of a message

// ---- Reading a body --------------------------------------------------------------------------------------------

TEST(MessageBody, ARecordReadPastTheBodysEndHasZerosThere)
{
    Message message(2, 3, 0, {7, 0x11, 0x22});
    ASSERT_TRUE(message.record);
    // The record is packed: its fields are read into locals, since a test macro would bind a misaligned reference.
    const Pair p = QM::recordOf<Pair>(*message.record);
    const std::uint32_t pb = p.b;
    EXPECT_EQ(p.a, 7);
    // The low byte comes first: 0x11 and 0x22, followed by two zeros, make 0x2211.
    EXPECT_EQ(pb, 0x2211u) << "the two bytes the body has, then zeros";

    // The second argument is an offset in bytes, not a record index. At 2 only the last byte,
    // 0x22, is left for `a`, and `b` starts where the body ends.
    const Pair beyond = QM::recordAt<Pair>(*message.record, 2);
    const std::uint32_t beyondB = beyond.b;
    EXPECT_EQ(beyond.a, 0x22);
    EXPECT_EQ(beyondB, 0u);
    // An offset far behind the body gives a record of zeros, not an error.
    const Pair far = QM::recordAt<Pair>(*message.record, 100);
    const std::uint32_t farB = far.b;
    EXPECT_EQ(far.a, 0);
    EXPECT_EQ(farB, 0u);
}

TEST(MessageBody, ItsSizeNeverLeavesTheRecordsBody)
{
    Message message(2, 3, 0, {1, 2, 3});
    ASSERT_TRUE(message.record);
    EXPECT_EQ(QM::bodySize(*message.record), 3u);
    // The field is signed; a negative value has to count as empty and must not turn into a huge
    // unsigned size.
    message.record->bodySize = -5;
    EXPECT_EQ(QM::bodySize(*message.record), 0u);
    message.record->bodySize = 5000; // a record filled by hand: readers stop at the 4096 bytes the record has
    EXPECT_EQ(QM::bodySize(*message.record), QM::NetLimits::kMaxRecvBodyBytes);
}

TEST(MessageBody, CountsTheWholeRecordsBehindAPrefix)
{
    // 8 + 10 + 3 = 21 bytes. Without a prefix 21 / 5 gives 4 records, and behind 8 bytes 13 / 5
    // gives 2; the remainder is not counted.
    Message message(2, 3, 0, std::vector<std::uint8_t>(8 + 2 * 5 + 3, 1));
    ASSERT_TRUE(message.record);
    EXPECT_EQ(QM::recordCount<Pair>(*message.record), 4u);
    EXPECT_EQ(QM::recordCount<Pair>(*message.record, 8), 2u);
    EXPECT_EQ(QM::recordCount<Pair>(*message.record, 21), 0u);
    // The prefix is longer than the body. Plain unsigned subtraction would wrap around here, so
    // the result has to be 0.
    EXPECT_EQ(QM::recordCount<Pair>(*message.record, 40), 0u);
}

} // namespace
} // namespace velmora::test
