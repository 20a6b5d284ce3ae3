/*
 * Builds the configuration of the lobby's services from defaults, overridden by settings whose
 * values pass a range or format check. Plain numbers are range-checked where they are read, while
 * the product and contest lists are texts cut at ";" into entries and at "," into fields, then
 * checked field by field. One bad field refuses its whole list, and the complete default list
 * takes its place. The parsers write their result only after the last entry has passed, so a
 * caller never sees half a list.
 */
#include "server/core/ServiceConfig.h"

#include "base/QMLog.h"

#include <charconv>
#include <string_view>

namespace velmora::server {

namespace {

// The merchant key of the payment stand-in when none is set: the stand-in is the deployment's own, so its key only
// has to agree with itself; a real payment service brings its own.
constexpr const char* kDefaultMerchantKey = "velmora-sandbox-merchant-key";

// Keeps empty pieces: "a;" gives "a" and "", and an empty text gives one empty piece, so the
// result has at least one element. A trailing ";" in a list setting therefore makes an entry with
// too few fields, and the list is refused. The pieces are views into `text` and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t at = text.find(separator);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return out;
        }
        text.remove_prefix(at + 1);
    }
}

// Strict decimal parse within an inclusive range. `out` is written only on success, so a caller's
// default survives a failure.
bool integer(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t& out)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // `end` comparison is what refuses "12x" or "12 ". A number too large for 64 bits arrives as
    // an error in `ec`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum) {
        return false;
    }
    out = value;
    return true;
}

// "6", "6.5" or "6.00" yuan into cents.
bool cents(std::string_view text, std::int64_t& out)
{
    const std::size_t dot = text.find('.');
    std::int64_t whole = 0;
    // Without a dot, substr(0, npos) is the whole text. The part before the dot may not be empty,
    // so ".5" is refused.
    if (!integer(text.substr(0, dot), 0, 10000000, whole)) {
        return false;
    }
    std::int64_t fraction = 0;
    if (dot != std::string_view::npos) {
        const std::string_view digits = text.substr(dot + 1);
        if (digits.empty() || digits.size() > 2 || !integer(digits, 0, 99, fraction)) {
            return false;
        }
        // A single decimal digit counts tenths: "6.5" reads fraction 5, becomes 50 and gives 650
        // cents, while "6.05" reads 5 from two digits and gives 605.
        if (digits.size() == 1) {
            fraction *= 10;
        }
    }
    out = whole * 100 + fraction;
    // A price of zero, such as "0.00", is refused, although `out` has been written by then.
    return out > 0;
}

std::chrono::milliseconds millis(const QM::QMSettings& s, settings::Key key, std::chrono::milliseconds fallback)
{
    // One day, 86,400,000 ms, is the longest wait a setting may ask for.
    constexpr std::int64_t kMaxMillis = 24LL * 3600 * 1000;
    return std::chrono::milliseconds(s.getInt64(key, fallback.count(), 0, kMaxMillis));
}

} // namespace

std::vector<ProductSettings> ServiceConfig::defaultProducts()
{
    // Prices are in cents: 600 is 6 yuan. Larger packs give more chips per yuan: 10000, 11000 and
    // about 12040.
    return {{"velmora.coins.6", 600, 60000}, {"velmora.coins.30", 3000, 330000}, {"velmora.coins.98", 9800, 1180000}};
}

std::vector<ContestSettings> ServiceConfig::defaultContests()
{
    ContestSettings full;
    full.kind = ContestSettings::Kind::WhenFull;
    // Three fees of 1000 make 3000, which the first two prizes (2400 + 600) pay out in full; the
    // third prize is in lottery tickets, not coins.
    full.group = 3;
    full.fee = 1000;
    full.prize[0] = 2400;
    full.prize[1] = 600;
    full.prize[2] = 100;
    full.prizeType[2] = 1;
    ContestSettings timed;
    timed.kind = ContestSettings::Kind::Timed;
    timed.group = 9;
    timed.fee = 2000;
    timed.prize[0] = 8000;
    timed.prize[1] = 2000;
    timed.prize[2] = 800;
    timed.prizeType[0] = 1;
    timed.prizeType[1] = 1;
    timed.prizeType[2] = 1;
    timed.periodMinutes = 30;
    return {full, timed};
}

// Returns false and leaves `out` untouched when an entry is malformed; an empty text is refused
// too, as its one entry has a single field.
bool ServiceConfig::parseProducts(const std::string& text, std::vector<ProductSettings>& out)
{
    std::vector<ProductSettings> list;
    for (const std::string_view entry : split(text, ';')) {
        const std::vector<std::string_view> f = split(entry, ',');
        ProductSettings p;
        if (f.size() != 3 || f[0].empty() || f[0].size() > 64 || !cents(f[1], p.priceCents) ||
            !integer(f[2], 1, 1000000000000LL, p.chips)) {
            return false;
        }
        for (const char c : f[0]) {
            // Printable ASCII without the space. Bytes from 0x80 up fail whether char is signed
            // (negative, below 0x21) or unsigned (above 0x7E).
            if (c < 0x21 || c > 0x7E) {
                return false;
            }
        }
        p.identifier = std::string(f[0]);
        list.push_back(p);
    }
    if (list.empty() || list.size() > 30) {
        return false;
    }
    out = std::move(list);
    return true;
}

bool ServiceConfig::parseContests(const std::string& text, std::vector<ContestSettings>& out)
{
    std::vector<ContestSettings> list;
    for (const std::string_view entry : split(text, ';')) {
        const std::vector<std::string_view> f = split(entry, ',');
        // Nine fields leave the period at its default; the tenth sets it.
        if (f.size() != 9 && f.size() != 10) {
            return false;
        }
        ContestSettings c;
        if (f[0] == "full") {
            c.kind = ContestSettings::Kind::WhenFull;
        } else if (f[0] == "timed") {
            c.kind = ContestSettings::Kind::Timed;
        } else {
            return false;
        }
        std::int64_t group = 0;
        std::int64_t period = c.periodMinutes;
        // The prizes travel as 32-bit numbers.
        if (!integer(f[1], 3, 255, group) || group % 3 != 0 || !integer(f[2], 0, INT32_MAX, c.fee)) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            std::int64_t type = 0;
            // Prizes and types alternate from field 3: prizes sit in fields 3, 5 and 7, their
            // types in 4, 6 and 8.
            if (!integer(f[3 + 2 * i], 0, INT32_MAX, c.prize[i]) || !integer(f[4 + 2 * i], 0, 1, type)) {
                return false;
            }
            c.prizeType[i] = static_cast<int>(type);
        }
        // The period must divide the 1440 minutes of a day, so the start times are the same every
        // day: 30 gives 48 starts, 45 gives 32, and 50 is refused.
        if (f.size() == 10 && (!integer(f[9], 1, 1440, period) || 1440 % period != 0)) {
            return false;
        }
        c.group = static_cast<int>(group);
        c.periodMinutes = static_cast<int>(period);
        list.push_back(c);
    }
    if (list.size() > 10) {
        return false;
    }
    out = std::move(list);
    return true;
}

ServiceConfig ServiceConfig::fromSettings(const QM::QMSettings& s)
{
    // The member initialisers are the defaults: each numeric read below passes the field's current
    // value as its fallback.
    ServiceConfig c;
    c.transferMinBank = s.getInt64(settings::kTransferMinBank, c.transferMinBank, 0, INT64_MAX);
    c.transferMin = s.getInt64(settings::kTransferMin, c.transferMin, 1, INT64_MAX);
    c.transferMultiple = s.getInt64(settings::kTransferMultiple, c.transferMultiple, 1, 1000000000);
    // The upper bound also keeps the narrowing to int lossless, as with the other casts here.
    c.transferDaily = static_cast<int>(s.getInt64(settings::kTransferDaily, c.transferDaily, 0, 1000000));
    c.bankPasswordAttempts =
        static_cast<int>(s.getInt64(settings::kBankPasswordAttempts, c.bankPasswordAttempts, 1, 1000));
    c.bankPasswordWindow = millis(s, settings::kBankPasswordWindow, c.bankPasswordWindow);
    c.bankPasswordLock = millis(s, settings::kBankPasswordLock, c.bankPasswordLock);

    c.products = defaultProducts();
    const std::string products = s.getString(settings::kProducts, "");
    // An empty text counts as not set and keeps the defaults without a warning.
    if (!products.empty() && !parseProducts(products, c.products)) {
        QM::QMLog::logWarning("settings: \"%s\" is not a valid product list; the default products are used",
                              settings::kProducts.fileKey);
        c.products = defaultProducts();
    }
    c.merchantKey = s.getString(settings::kMerchantKey, kDefaultMerchantKey,
                                [](std::string_view key) { return key.size() >= 16 && key.size() <= 256; });
    c.sandboxPayments = s.getBool(settings::kSandboxPayments, c.sandboxPayments);

    c.exchangeRepeat = millis(s, settings::kExchangeRepeat, c.exchangeRepeat);
    c.prizePictures = s.getString(settings::kPrizePictures, "",
                                  [](std::string_view path) { return !path.empty() && path.size() < 4096; });

    c.onlineRewardSeconds =
        static_cast<int>(s.getInt64(settings::kOnlineRewardSeconds, c.onlineRewardSeconds, 1, 86400));
    c.onlineRewardAmount = s.getInt64(settings::kOnlineRewardAmount, c.onlineRewardAmount, 0, INT32_MAX);
    c.onlineRewardDaily = static_cast<int>(s.getInt64(settings::kOnlineRewardDaily, c.onlineRewardDaily, 0, 1000));
    c.rebatePerYuan = s.getInt64(settings::kRebatePerYuan, c.rebatePerYuan, 0, 1000000);
    c.signInAmount = s.getInt64(settings::kSignInAmount, c.signInAmount, 0, INT32_MAX);
    c.promoterSharePercent = static_cast<int>(s.getInt64(settings::kPromoterShare, c.promoterSharePercent, 0, 100));

    c.contests = defaultContests();
    // "-" marks the setting as absent, which keeps "none" (no contest rooms) distinct from it. An
    // empty text that gets this far is parsed, fails and brings the warning.
    const std::string contests = s.getString(settings::kContests, "-");
    if (contests == "none") {
        c.contests.clear();
    } else if (contests != "-" && !parseContests(contests, c.contests)) {
        QM::QMLog::logWarning("settings: \"%s\" is not a valid contest list; the default contests are used",
                              settings::kContests.fileKey);
        c.contests = defaultContests();
    }
    c.contestRounds = static_cast<int>(s.getInt64(settings::kContestRounds, c.contestRounds, 1, 16));
    c.contestRoomPort = static_cast<int>(s.getInt64(settings::kContestRoomPort, c.contestRoomPort, 0, 65535));
    c.contestStartDelay = millis(s, settings::kContestStartDelay, c.contestStartDelay);
    return c;
}

ServiceConfig ServiceConfig::forTests()
{
    // Reads no settings, so the result doesn't depend on the machine's file or environment. The
    // product list, key and contest list have no initialisers in the struct and must be filled
    // here.
    ServiceConfig c;
    c.products = defaultProducts();
    c.merchantKey = kDefaultMerchantKey;
    c.contests = defaultContests();
    c.contestRoomPort = 0;
    c.contestStartDelay = Millis(0);
    c.exchangeRepeat = Millis(60000);
    return c;
}

} // namespace velmora::server
