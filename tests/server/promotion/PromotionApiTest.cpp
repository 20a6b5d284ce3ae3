/*
 * Tests the promoter endpoint by posting forms over HTTP and comparing the JSON answers with what
 * the lobby store holds. Form supplies valid fields, and the fixture class turns them into a
 * request body, adds the player's web token and reduces the answer to a status number. One test
 * follows an application from rejected input to a pending record, the other follows an approved
 * promoter through referral, payment and share. Both depend on order, since each step builds on
 * the state the earlier requests or direct store calls left behind.
 */
#include "server/promotion/PromotionApi.h"

#include "common/util/QMConverCode.h"
#include "common/util/Tools.h"
#include "server/db/LobbyStore.h"
#include "server/db/ServerStore.h"
#include "tests/server/support/ServerFixture.h"
#include "tests/server/support/WebTestClient.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <cstring>

namespace velmora::server::test {
namespace {

const std::string kPath = "/api/tuiguang/Tuigung.ashx";
// Four JPEG signature bytes plus 300 filler bytes, 304 in all. The filler is no real image data,
// so a photo is accepted here on its opening bytes.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'j');

// Base64 of bytes, passed on as the form passes a photo (the text percent-encodes '+' and '/').
std::string photo(const std::string& bytes)
{
    // The encoded length from libsodium includes a terminating NUL, so the buffer is one longer
    // than the text: 304 bytes give 408 characters and a buffer of 409. The resize below drops the
    // NUL, which would otherwise be sent as part of the value.
    std::string b64(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    return QM::Tools::base64urlencode(b64);
}

// Every default is acceptable, so a test that changes one field knows that field caused the
// rejection. The photos are held already encoded, while the other fields are raw text.
struct Form
{
    std::string trueName = "李四";
    std::string phone = "13912345678";
    std::string address = "北京市东城区";
    std::string bankName = "工商银行";
    std::string bankNo = "6222021234567890123";
    std::string idCardNo = "11010119900307123X";
    std::string front = photo(kJpeg);
    std::string back = photo(kJpeg);
};

class PromotionApiTest : public ServerFixture
{
protected:
    // The token "-" stands for the player's own token. An empty string is therefore still usable
    // as a real argument, for a request without a valid token.
    WebAnswer send(const Player& p, const std::string& body, const std::string& token = "-")
    {
        WebTestClient w = web();
        return w.post(kPath, body, token == "-" ? webTokens_[p.id] : token);
    }
    WebAnswer apply(const Player& p, const Form& f)
    {
        const auto e = [](const std::string& v) { return QM::url_encode(v); };
        // The photos go in without e() because photo() has already percent-encoded them; a second
        // pass would turn each "%" into "%25".
        return send(p, "option=AddOrUpdateTuiGugang&tgUserId=" + std::to_string(p.id) + "&trueName=" + e(f.trueName) +
                           "&phone=" + e(f.phone) + "&address=" + e(f.address) + "&BankName=" + e(f.bankName) +
                           "&BankNo=" + e(f.bankNo) + "&IDCardNo=" + e(f.idCardNo) + "&IDCardImgUrlMain=" + f.front +
                           "&IDCardImgUrlOther=" + f.back);
    }
    WebAnswer option(const Player& p, const std::string& name, const std::string& more = "")
    {
        return send(p, "option=" + name + "&tgUserId=" + std::to_string(p.id) + more);
    }
    // Gives 0 when the request failed or the status is no integer. No test expects 0, so such an
    // answer fails the comparison.
    static int status(const WebAnswer& a) { return a.ok() && a.json["status"].IsInt() ? a.json["status"].GetInt() : 0; }
};

TEST_F(PromotionApiTest, AnApplicationIsCheckedStoredWithItsPhotosAndShownBack)
{
    Player p = makePlayer("promoter");
    const WebAnswer none = option(p, "GetTuiGuangInfo");
    ASSERT_EQ(status(none), 200);
    EXPECT_EQ(none.json["list"].Size(), 0u) << "no application yet: an empty record";
    EXPECT_EQ(status(send(p, "option=GetTuiGuangInfo&tgUserId=" + std::to_string(p.id), "")), 400);

    struct Bad
    {
        const char* what;
        Form form;
    };
    std::vector<Bad> bad(12);
    bad[0] = {"no name", {}};
    bad[0].form.trueName = "";
    // The empty braces reset the form to its valid defaults before the one bad field is set.
    bad[1] = {"a name of 21 bytes", {}};
    bad[1].form.trueName = std::string(21, 'n');
    bad[2] = {"a NUL in the name", {}};
    // The explicit length of 3 keeps the bytes after the NUL; without it the string would be just
    // "a".
    bad[2].form.trueName = std::string("a\0b", 3);
    bad[3] = {"an identity number of 14", {}};
    bad[3].form.idCardNo = "11010119900307";
    bad[4] = {"a phone not starting with 1", {}};
    bad[4].form.phone = "23912345678";
    bad[5] = {"a bank card of 15 digits", {}};
    bad[5].form.bankNo = "622202123456789";
    bad[6] = {"a bank card with a letter", {}};
    // 16 characters, one more than the too short number before, so the letter is what differs.
    bad[6].form.bankNo = "622202123456789A";
    bad[7] = {"no address", {}};
    bad[7].form.address = "";
    bad[8] = {"no front photo", {}};
    bad[8].form.front = "";
    bad[9] = {"a back photo that is no picture", {}};
    bad[9].form.back = photo("just some text");
    bad[10] = {"a photo that is no Base64", {}};
    bad[10].form.front = "%%%%";
    bad[11] = {"a photo above 4 MiB", {}};
    // Keeps the JPEG opening so that size is the only fault: 4194304 + 304 = 4194608 bytes before
    // encoding.
    bad[11].form.front = photo(kJpeg + std::string(4 * 1024 * 1024, 'x'));
    for (const Bad& b : bad) {
        EXPECT_EQ(status(apply(p, b.form)), 400) << b.what;
    }
    EXPECT_EQ(option(p, "GetTuiGuangInfo").json["list"].Size(), 0u) << "nothing was stored";

    Form good;
    good.address = "A&B路1号"; // "&" is one value
    const WebAnswer made = apply(p, good);
    EXPECT_EQ(status(made), 201) << made.text("message");
    const WebAnswer info = option(p, "GetTuiGuangInfo");
    ASSERT_EQ(status(info), 200);
    ASSERT_EQ(info.json["list"].Size(), 1u);
    const auto& r = info.json["list"][0];
    EXPECT_EQ(r["UserID"].GetInt64(), p.id);
    EXPECT_EQ(std::string(r["TrueName"].GetString()), "李四");
    EXPECT_EQ(std::string(r["Address"].GetString()), "A&B路1号");
    // The first and last four characters stay readable and the rest become stars: 18 characters
    // show 10 stars here, and the 19-digit card below shows 11.
    EXPECT_EQ(std::string(r["IDCardNo"].GetString()), "1101**********123X");
    EXPECT_EQ(std::string(r["BankNo"].GetString()), "6222***********0123");
    EXPECT_EQ(std::string(r["IDCardImgUrlMain"].GetString()), "") << "the photos never leave the server";
    EXPECT_EQ(r["CheckState"].GetInt64(), 1);
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> photos;
    // Reads the store directly, because the API answer leaves the photo fields empty. The lambda
    // fills a local by reference, so call() has to finish it before the comparisons below.
    server_->call([&] { photos = server_->lobby().promoterPhotos(p.id); });
    EXPECT_EQ(std::string(photos.first.begin(), photos.first.end()), kJpeg);
    EXPECT_EQ(std::string(photos.second.begin(), photos.second.end()), kJpeg);
    EXPECT_EQ(status(apply(p, good)), 202) << "an update of the pending application";
}

TEST_F(PromotionApiTest, AnApprovedPromoterSeesThePlayersItBroughtInAndItsShare)
{
    Player p = makePlayer("agent");
    Player stranger = makePlayer("stranger");
    ASSERT_EQ(status(apply(p, Form{})), 201);
    EXPECT_EQ(status(option(p, "GetSpreaderBill")), 400) << "not approved yet";
    std::int32_t referral = 0;
    server_->call([&] {
        ASSERT_TRUE(server_->lobby().setPromoterState(p.id, 2, ""));
        // Passing p.id ties the new account to the promoter, and the new account's id comes back
        // in referral, which the orders and later queries use.
        ASSERT_EQ(server_->store().createAccount("brought", "5f4dcc3b5aa765d61d8327deb882cf99", p.id, 0, 0, referral),
                  ServerStore::Created::Ok);
        Order o;
        o.id = "VMTEST1";
        o.account = referral;
        o.identifier = "velmora.coins.30";
        o.priceCents = 3000;
        o.chips = 330000;
        o.payKind = "AliPay";
        o.prepayId = "p1";
        ASSERT_TRUE(server_->lobby().addOrder(o));
        // Crediting is what makes the order count as paid; addOrder alone only books it.
        ASSERT_TRUE(server_->lobby().creditOrder(o, 100, [](const Balances&) { return std::string("{}"); }).ok());
        o.id = "VMTEST2";
        o.prepayId = "p2";
        ASSERT_TRUE(server_->lobby().addOrder(o)); // booked, never paid: not counted
    });
    const WebAnswer info = option(p, "GetSpreadBillLayerInfo");
    ASSERT_EQ(status(info), 200);
    EXPECT_EQ(info.json["SpreaderCount"].GetInt64(), 1);
    // 3000 cents are 30.0, and the share is a tenth of that, 3.0. Had the second order counted,
    // these would be 60.0 and 6.0.
    EXPECT_DOUBLE_EQ(info.json["TotalPay"].GetDouble(), 30.0);
    EXPECT_DOUBLE_EQ(info.json["TotalShare"].GetDouble(), 3.0);
    EXPECT_DOUBLE_EQ(option(p, "GetSpreaderBill").json["MoneyCount"].GetDouble(), 3.0);
    const WebAnswer pays = option(p, "GetSpreaderPayList", "&pageIndex=1&pageSize=20");
    ASSERT_EQ(pays.json["list"].Size(), 1u);
    EXPECT_EQ(std::string(pays.json["list"][0]["OrderID"].GetString()), "VMTEST1");
    EXPECT_EQ(pays.json["list"][0]["UserID"].GetInt64(), referral);
    const WebAnswer list = option(p, "GetSpreaderList", "&pageIndex=1&pageSize=20");
    ASSERT_EQ(list.json["list"].Size(), 1u);
    EXPECT_EQ(std::string(list.json["list"][0]["NickName"].GetString()), "brought");
    const WebAnswer one = option(p, "GetSingleSpreaderUserBill", "&userId=" + std::to_string(referral));
    ASSERT_EQ(status(one), 200);
    EXPECT_EQ(one.json["list"].Size(), 1u);
    // The stranger exists but was not brought in by this promoter, so its bill is refused.
    EXPECT_EQ(status(option(p, "GetSingleSpreaderUserBill", "&userId=" + std::to_string(stranger.id))), 400);
    // The record now carries the promotion link and the share.
    const WebAnswer record = option(p, "GetTuiGuangInfo");
    EXPECT_EQ(record.json["list"][0]["CheckState"].GetInt64(), 2);
    EXPECT_EQ(record.json["list"][0]["MoneyCount"].GetInt64(), 3);
    EXPECT_NE(record.text("TuiguangUrl").find("id=" + std::to_string(p.id)), std::string::npos);
    // The same form was answered with 202 while an application was pending; state 2 turns that
    // into a refusal.
    EXPECT_EQ(status(apply(p, Form{})), 400) << "an approved promoter does not apply again";
}

} // namespace
} // namespace velmora::server::test
