/*
 * Keeps the lobby's orders, gift exchanges, bank passwords, promoters, contests and online rewards
 * in SQLite, and reads private room records and a list of the richest accounts. Balance changes go
 * through store_.money().apply() with a MoneyRequest whose text key names the event; the methods
 * that move money write their own rows inside the same Database::Transaction, so that both are
 * kept or neither is. The keys are data too: an order counts as credited when money_requests holds
 * the key 'order:' plus its id. open() has to succeed first, since it creates this store's tables.
 */
#include "server/db/SqliteLobbyStore.h"

#include "base/QMLog.h"
#include "server/db/ServerStore.h"

#include <ctime>

namespace velmora::server {

namespace {

// IF NOT EXISTS lets this run at each open, but it also leaves an existing table as it is: a
// column added here does not reach a database that already has the table. The queries below also
// read accounts, money_requests, private_rooms, private_room_seats and round_records, which this
// schema does not create. AUTOINCREMENT on contest_runs matters: run ids are part of the money
// keys, so a reused id would collide with the requests of an older run.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS orders (
    id          TEXT PRIMARY KEY,
    account     INTEGER NOT NULL,
    identifier  TEXT NOT NULL,
    price_cents INTEGER NOT NULL,
    chips       INTEGER NOT NULL,
    pay_kind    TEXT NOT NULL,
    prepay_id   TEXT NOT NULL UNIQUE,
    nonce       TEXT NOT NULL,
    timestamp   INTEGER NOT NULL,
    sign        TEXT NOT NULL,
    created     INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS orders_account ON orders (account, created);
CREATE TABLE IF NOT EXISTS sandbox_payments (
    prepay_id TEXT PRIMARY KEY,
    order_id  TEXT NOT NULL UNIQUE,
    cents     INTEGER NOT NULL,
    paid      INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS prizes (
    id        INTEGER PRIMARY KEY,
    name      TEXT NOT NULL,
    info      TEXT NOT NULL,
    picture   TEXT NOT NULL,
    stock     INTEGER NOT NULL,
    cost      INTEGER NOT NULL,
    cost_type INTEGER NOT NULL,
    added     TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS exchanges (
    order_no    TEXT PRIMARY KEY,
    account     INTEGER NOT NULL,
    prize_id    INTEGER NOT NULL,
    prize_name  TEXT NOT NULL,
    recipient   TEXT NOT NULL,
    mobile      TEXT NOT NULL,
    address     TEXT NOT NULL,
    remark      TEXT NOT NULL,
    fingerprint TEXT NOT NULL,
    cost        INTEGER NOT NULL,
    cost_type   INTEGER NOT NULL,
    created     INTEGER NOT NULL,
    shipped     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS exchanges_account ON exchanges (account, created);
CREATE INDEX IF NOT EXISTS exchanges_fingerprint ON exchanges (fingerprint, created);
CREATE INDEX IF NOT EXISTS exchanges_prize ON exchanges (prize_id);
CREATE TABLE IF NOT EXISTS bank_passwords (
    account  INTEGER PRIMARY KEY,
    verifier BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS promoters (
    account     INTEGER PRIMARY KEY,
    true_name   TEXT NOT NULL,
    id_card_no  TEXT NOT NULL,
    phone       TEXT NOT NULL,
    address     TEXT NOT NULL,
    bank_name   TEXT NOT NULL,
    bank_no     TEXT NOT NULL,
    remark      TEXT NOT NULL,
    check_state INTEGER NOT NULL,
    applied     INTEGER NOT NULL,
    photo_front BLOB NOT NULL,
    photo_back  BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS contest_runs (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    contest_id INTEGER NOT NULL,
    room_id    INTEGER NOT NULL,
    begin_time INTEGER NOT NULL,
    state      TEXT NOT NULL,
    created    INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS contest_entries (
    run     INTEGER NOT NULL REFERENCES contest_runs (id),
    account INTEGER NOT NULL,
    fee     INTEGER NOT NULL,
    active  INTEGER NOT NULL,
    signups INTEGER NOT NULL,
    PRIMARY KEY (run, account)
);
CREATE TABLE IF NOT EXISTS contest_places (
    run         INTEGER NOT NULL REFERENCES contest_runs (id),
    account     INTEGER NOT NULL,
    rank        INTEGER NOT NULL,
    points      INTEGER NOT NULL,
    prize       INTEGER NOT NULL,
    prize_asset INTEGER NOT NULL,
    PRIMARY KEY (run, account)
);
CREATE INDEX IF NOT EXISTS contest_places_account ON contest_places (account);
CREATE TABLE IF NOT EXISTS online_time (
    account INTEGER PRIMARY KEY,
    day     INTEGER NOT NULL,
    seconds INTEGER NOT NULL,
    claims  INTEGER NOT NULL
);
)sql";

// The shop's prizes of a new database: (name, description, picture, stock, cost, cost type).
struct SeedPrize
{
    const char* name;
    const char* info;
    const char* picture;
    // The total number offered, not what is left: exchange() compares it with the count of
    // exchanges made and does not lower it.
    std::int64_t stock;
    // Counted in the asset that costAsset() picks for costType, so costs of different types cannot
    // be compared.
    std::int64_t cost;
    std::uint32_t costType;
};
constexpr SeedPrize kSeedPrizes[] = {
    {"话费充值卡10元", "全国通用手机话费", "prize_1.png", 500, 1000, 2},
    {"青瓷茶具一套", "一壶四杯，礼盒包装", "prize_2.png", 100, 8800, 2},
    {"蓝牙音箱", "便携式无线音箱", "prize_3.png", 50, 20000, 2},
    {"保温杯", "不锈钢真空保温", "prize_4.png", 200, 3000, 2},
    {"红木棋盘", "牌友珍藏纪念品", "prize_5.png", 20, 500000, kPrizeCostCoins},
    {"智能手机", "大屏智能手机", "prize_6.png", 5, 120000, 2},
};

// Formats Unix seconds as UTC text, independent of the server's time zone: 0 gives "1970-01-01
// 00:00:00". The result has 19 characters for four-digit years, well within the buffer.
std::string dateText(std::int64_t seconds)
{
    char text[32] = {};
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// The names need the alias o for orders in the FROM clause. The last column is computed: orders
// has no "credited" flag, so the existence of the money request is the single source for it and
// the two cannot disagree.
constexpr const char* kOrderColumns = "o.id, o.account, o.identifier, o.price_cents, o.chips, o.pay_kind, o.prepay_id, "
                                      "o.nonce, o.timestamp, o.sign, o.created, EXISTS (SELECT 1 FROM money_requests "
                                      "r WHERE r.key = 'order:' || o.id)";

// Reads by position, so the indexes must follow kOrderColumns; a column inserted in the middle
// there shifts everything after it here.
Order readOrder(const Statement& s)
{
    Order o;
    o.id = s.text(0);
    o.account = static_cast<std::int32_t>(s.integer(1));
    o.identifier = s.text(2);
    o.priceCents = s.integer(3);
    o.chips = s.integer(4);
    o.payKind = s.text(5);
    o.prepayId = s.text(6);
    o.nonce = s.text(7);
    o.timestamp = s.integer(8);
    o.sign = s.text(9);
    o.created = s.integer(10);
    o.credited = s.integer(11) != 0;
    return o;
}

// Expects the column order id, name, info, picture, stock, cost, cost_type, added, which prizes()
// and prize() each spell out in their own SELECT. Change the three together.
Prize readPrize(const Statement& s)
{
    Prize p;
    p.id = s.integer(0);
    p.name = s.text(1);
    p.info = s.text(2);
    p.picture = s.text(3);
    p.stock = s.integer(4);
    p.cost = s.integer(5);
    p.costType = static_cast<std::uint32_t>(s.integer(6));
    p.added = s.text(7);
    return p;
}

constexpr const char* kExchangeColumns = "order_no, account, prize_id, prize_name, recipient, mobile, address, remark, "
                                         "fingerprint, cost, cost_type, created, shipped";

// Reads by position in the order of kExchangeColumns. Column 11, created, becomes the exchange's
// time.
Exchange readExchange(const Statement& s)
{
    Exchange e;
    e.orderNo = s.text(0);
    e.account = static_cast<std::int32_t>(s.integer(1));
    e.prizeId = s.integer(2);
    e.prizeName = s.text(3);
    e.recipient = s.text(4);
    e.mobile = s.text(5);
    e.address = s.text(6);
    e.remark = s.text(7);
    e.fingerprint = s.text(8);
    e.cost = s.integer(9);
    e.costType = static_cast<std::uint32_t>(s.integer(10));
    e.time = s.integer(11);
    e.shipped = s.integer(12) != 0;
    return e;
}

// Every cost type other than kPrizeCostCoins is charged in Lottery, so a new type would fall there
// too unless it gets its own case.
Asset costAsset(std::uint32_t costType)
{
    return costType == kPrizeCostCoins ? Asset::Coins : Asset::Lottery;
}

// Builds the money key of one paid sign-up. Run 7, account 42, first sign-up gives
// "contest:7:42:fee:1"; after a withdrawal the next one ends in ":fee:2".
std::string feeKey(std::int64_t run, std::int32_t account, std::int64_t signups)
{
    return "contest:" + std::to_string(run) + ":" + std::to_string(account) + ":fee:" + std::to_string(signups);
}

// Uses the number of the sign-up it pays back, so "contest:7:42:refund:1" pairs with
// "contest:7:42:fee:1" and a fee has one refund key.
std::string refundKey(std::int64_t run, std::int32_t account, std::int64_t signups)
{
    return "contest:" + std::to_string(run) + ":" + std::to_string(account) + ":refund:" + std::to_string(signups);
}

// The result for a write or commit that failed after the money step. It carries no balances,
// because those apply() reported were not committed.
MoneyResult failed()
{
    return MoneyResult{};
}

} // namespace

// Creates missing tables and fills the shop of a new database. The time is used just for the date
// text of the seeded prizes.
bool SqliteLobbyStore::open(std::int64_t time)
{
    Database& db = store_.database();
    if (!db.exec(kSchema)) {
        return false;
    }
    // Seeding depends on the prizes table being empty. Later edits of kSeedPrizes therefore do not
    // reach a database that has prizes, and a shop emptied by hand is filled again at the next
    // open.
    Statement count = db.prepare("SELECT COUNT(*) FROM prizes");
    if (count.step() && count.integer(0) == 0) {
        const std::string added = dateText(time);
        for (std::size_t i = 0; i < std::size(kSeedPrizes); ++i) {
            const SeedPrize& p = kSeedPrizes[i];
            Statement s = db.prepare("INSERT INTO prizes (id, name, info, picture, stock, cost, cost_type, added) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            // Ids follow the position in the array, starting at 1, so reordering kSeedPrizes
            // changes the ids a new database gets. Exchanges refer to prizes by these ids.
            s.bind(1, static_cast<std::int64_t>(i + 1))
                .bind(2, std::string_view(p.name))
                .bind(3, std::string_view(p.info))
                .bind(4, std::string_view(p.picture))
                .bind(5, p.stock)
                .bind(6, p.cost)
                .bind(7, static_cast<std::int64_t>(p.costType))
                .bind(8, added);
            if (!s.run()) {
                return false;
            }
        }
    }
    return true;
}

// =====================================================================================================================
// Store
// =====================================================================================================================

bool SqliteLobbyStore::addOrder(const Order& o)
{
    // Writes the order as not yet credited; o.credited is not stored, since it is derived when
    // reading. A second order with the same id or prepay_id breaks a unique constraint and the
    // insert fails.
    Statement s = store_.database().prepare(
        "INSERT INTO orders (id, account, identifier, price_cents, chips, pay_kind, prepay_id, nonce, timestamp, "
        "sign, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    s.bind(1, o.id)
        .bind(2, static_cast<std::int64_t>(o.account))
        .bind(3, o.identifier)
        .bind(4, o.priceCents)
        .bind(5, o.chips)
        .bind(6, o.payKind)
        .bind(7, o.prepayId)
        .bind(8, o.nonce)
        .bind(9, o.timestamp)
        .bind(10, o.sign)
        .bind(11, o.created);
    return s.run();
}

std::optional<Order> SqliteLobbyStore::order(const std::string& id)
{
    Statement s =
        store_.database().prepare((std::string("SELECT ") + kOrderColumns + " FROM orders o WHERE o.id = ?1").c_str());
    s.bind(1, id);
    // No row and a failed query both end here, so the caller cannot tell an unknown order from a
    // database error.
    if (!s.step()) {
        return std::nullopt;
    }
    return readOrder(s);
}

std::vector<Order> SqliteLobbyStore::orders(std::int32_t account, int offset, int limit)
{
    // Newest first. The rowid settles orders created in the same second, which keeps the sequence
    // fixed between calls, so that paging by offset does not repeat or skip rows while no new
    // orders arrive.
    Statement s = store_.database().prepare((std::string("SELECT ") + kOrderColumns +
                                             " FROM orders o WHERE o.account = ?1 ORDER BY o.created DESC, o.rowid "
                                             "DESC LIMIT ?2 OFFSET ?3")
                                                .c_str());
    s.bind(1, static_cast<std::int64_t>(account))
        .bind(2, static_cast<std::int64_t>(limit))
        .bind(3, static_cast<std::int64_t>(offset));
    std::vector<Order> out;
    while (s.step()) {
        out.push_back(readOrder(s));
    }
    return out;
}

// Adds the order's chips to the account as coins and stores the text made by the note callback
// with the request. The callback runs inside the open transaction, after the credit was applied.
// If apply() does not succeed, its result is returned unchanged and the callback is not called.
MoneyResult SqliteLobbyStore::creditOrder(const Order& o, std::int64_t time,
                                          const std::function<std::string(const Balances&)>& note)
{
    Database& db = store_.database();
    Database::Transaction tx(db);
    MoneyRequest r;
    // One key per order, so crediting the same order again is the same request. The "order:"
    // prefix is also written out in the SQL of kOrderColumns, rechargedCents() and the referral
    // queries; changing it here alone would make credited orders look unpaid.
    r.key = "order:" + o.id;
    r.reason = reason::kOrder;
    r.actor = o.account;
    r.time = time;
    r.postings.push_back(Posting{o.account, Asset::Coins, o.chips, false});
    MoneyResult out = store_.money().apply(r);
    if (!out.ok()) {
        return out;
    }
    // The answer names the balance after the credit, which is known only now: it is kept with the request in the
    // same transaction.
    out.note = note(out.after.front());
    Statement s = db.prepare("UPDATE money_requests SET note = ?1 WHERE key = ?2");
    s.bind(1, out.note).bind(2, r.key);
    // If the note cannot be saved, the commit is not reached and the credit is not kept either, so
    // no credited order is left without its answer.
    if (!s.run() || !tx.commit()) {
        return MoneyResult{};
    }
    return out;
}

// Adds up the credited orders of the account; orders that were created but not credited do not
// count. SUM over no rows is NULL in SQL, which COALESCE turns into 0. A failed query also gives
// 0.
std::int64_t SqliteLobbyStore::rechargedCents(std::int32_t account)
{
    Statement s = store_.database().prepare(
        "SELECT COALESCE(SUM(o.price_cents), 0) FROM orders o WHERE o.account = ?1 AND EXISTS (SELECT 1 FROM "
        "money_requests r WHERE r.key = 'order:' || o.id)");
    s.bind(1, static_cast<std::int64_t>(account));
    return s.step() ? s.integer(0) : 0;
}

// Records one payment per order and per prepay id. The existence test is part of the INSERT, so a
// duplicate inserts nothing instead of breaking a constraint.
bool SqliteLobbyStore::sandboxPay(const SandboxPayment& p)
{
    Statement s = store_.database().prepare(
        "INSERT INTO sandbox_payments (prepay_id, order_id, cents, paid) SELECT ?1, ?2, ?3, ?4 WHERE NOT EXISTS "
        "(SELECT 1 FROM sandbox_payments WHERE prepay_id = ?1 OR order_id = ?2)");
    s.bind(1, p.prepayId).bind(2, p.orderId).bind(3, p.cents).bind(4, p.time);
    // The statement succeeds even when the WHERE clause filtered out the row, so the number of
    // changed rows shows whether the payment is new. False means a duplicate or a failure.
    return s.run() && store_.database().changes() == 1;
}

std::optional<SandboxPayment> SqliteLobbyStore::sandboxPayment(const std::string& orderId)
{
    Statement s =
        store_.database().prepare("SELECT prepay_id, order_id, cents, paid FROM sandbox_payments WHERE order_id = ?1");
    s.bind(1, orderId);
    if (!s.step()) {
        return std::nullopt;
    }
    // The values fill SandboxPayment by position; the paid column comes back as its time, as
    // sandboxPay() stored it.
    return SandboxPayment{s.text(0), s.text(1), s.integer(2), s.integer(3)};
}

// =====================================================================================================================
// Gift shop
// =====================================================================================================================

std::vector<Prize> SqliteLobbyStore::prizes()
{
    Statement s = store_.database().prepare(
        "SELECT id, name, info, picture, stock, cost, cost_type, added FROM prizes ORDER BY id");
    std::vector<Prize> out;
    while (s.step()) {
        out.push_back(readPrize(s));
    }
    return out;
}

std::optional<Prize> SqliteLobbyStore::prize(std::int64_t id)
{
    Statement s = store_.database().prepare(
        "SELECT id, name, info, picture, stock, cost, cost_type, added FROM prizes WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) {
        return std::nullopt;
    }
    return readPrize(s);
}

// Trades a prize for its cost in one transaction: look for a repeat, check the prize and its
// stock, take the payment, then write the exchange. The order matters, since a repeated request
// must be answered before stock or balance can refuse it. Returns before the commit leave neither
// a payment nor an exchange behind.
ExchangeResult SqliteLobbyStore::exchange(const Exchange& e, std::int64_t repeatSince)
{
    Database& db = store_.database();
    ExchangeResult out;
    Database::Transaction tx(db);
    {
        Statement seen = db.prepare((std::string("SELECT ") + kExchangeColumns +
                                     " FROM exchanges WHERE fingerprint = ?1 AND account = ?2 AND created >= ?3 "
                                     "ORDER BY created DESC LIMIT 1")
                                        .c_str());
        // A repeat is the same fingerprint from the same account at or after repeatSince. With
        // repeatSince 1000, an exchange made at 1000 matches and one made at 999 does not. The
        // newest match is returned with the current balances, and nothing is charged.
        seen.bind(1, e.fingerprint).bind(2, static_cast<std::int64_t>(e.account)).bind(3, repeatSince);
        if (seen.step()) {
            out.outcome = ExchangeOutcome::Repeated;
            out.exchange = readExchange(seen);
            out.after = store_.money().balances(e.account).value_or(Balances{});
            return out;
        }
    }
    // Read inside the transaction, so the price charged and the stock checked belong to the same
    // state of the database.
    const std::optional<Prize> p = prize(e.prizeId);
    if (!p) {
        out.outcome = ExchangeOutcome::NoPrize;
        return out;
    }
    Statement taken = db.prepare("SELECT COUNT(*) FROM exchanges WHERE prize_id = ?1");
    taken.bind(1, p->id);
    // Stock 5 with 4 exchanges made lets the fifth through; the next request counts 5 and is
    // refused. Since exchanges are what is counted, deleting one puts its prize back on offer.
    if (!taken.step() || taken.integer(0) >= p->stock) {
        // COUNT(*) yields a row even for an empty table, so a step without a row is an error and
        // not an empty stock; failed() separates the two.
        out.outcome = taken.failed() ? ExchangeOutcome::Failed : ExchangeOutcome::OutOfStock;
        return out;
    }
    // Name, cost and cost type come from the prize row and overwrite what the caller passed. The
    // exchange keeps its own copy, so later changes to the prize leave old records as they were.
    Exchange made = e;
    made.prizeName = p->name;
    made.cost = p->cost;
    made.costType = p->costType;
    // A free prize makes no money request. Its balances are read at the end instead.
    if (p->cost > 0) {
        MoneyRequest r;
        // The order number identifies the payment, so it has to be new for each exchange; it is
        // the primary key of exchanges as well.
        r.key = "exchange:" + made.orderNo;
        r.reason = reason::kExchange;
        r.actor = made.account;
        r.time = made.time;
        // The cost is stored as a positive number and negated here, so a prize costing 8800 posts
        // -8800.
        r.postings.push_back(Posting{made.account, costAsset(p->costType), -p->cost, false});
        r.note = "{\"prize\":" + std::to_string(p->id) + "}";
        const MoneyResult paid = store_.money().apply(r);
        if (!paid.ok()) {
            // Only a short balance is reported as TooFew; other refusals of apply() become Failed.
            out.outcome =
                paid.outcome == MoneyOutcome::Insufficient ? ExchangeOutcome::TooFew : ExchangeOutcome::Failed;
            return out;
        }
        out.after = paid.after.front();
    }
    Statement insert = db.prepare(
        "INSERT INTO exchanges (order_no, account, prize_id, prize_name, recipient, mobile, address, remark, "
        "fingerprint, cost, cost_type, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    insert.bind(1, made.orderNo)
        .bind(2, static_cast<std::int64_t>(made.account))
        .bind(3, made.prizeId)
        .bind(4, made.prizeName)
        .bind(5, made.recipient)
        .bind(6, made.mobile)
        .bind(7, made.address)
        .bind(8, made.remark)
        .bind(9, made.fingerprint)
        .bind(10, made.cost)
        .bind(11, static_cast<std::int64_t>(made.costType))
        .bind(12, made.time);
    if (!insert.run() || !tx.commit()) {
        out.outcome = ExchangeOutcome::Failed;
        return out;
    }
    // Fills the balances that the skipped payment would have returned, so a finished exchange
    // reports them for free prizes too.
    if (p->cost <= 0) {
        out.after = store_.money().balances(made.account).value_or(Balances{});
    }
    out.outcome = ExchangeOutcome::Done;
    out.exchange = made;
    return out;
}

std::vector<Exchange> SqliteLobbyStore::exchanges(std::int32_t account, int limit)
{
    // The rowid puts exchanges of the same second in reverse order of insertion, so the latest
    // still comes first. The columns are those readExchange() expects.
    Statement s = store_.database().prepare((std::string("SELECT ") + kExchangeColumns +
                                             " FROM exchanges WHERE account = ?1 ORDER BY created DESC, rowid DESC "
                                             "LIMIT ?2")
                                                .c_str());
    s.bind(1, static_cast<std::int64_t>(account)).bind(2, static_cast<std::int64_t>(limit));
    std::vector<Exchange> out;
    while (s.step()) {
        out.push_back(readExchange(s));
    }
    return out;
}

// =====================================================================================================================
// Bank passwords
// =====================================================================================================================

std::optional<PasswordVerifier> SqliteLobbyStore::bankVerifier(std::int32_t account)
{
    // Guests and unknown accounts have no bank password, and the check comes first so that neither
    // the stored row nor the login password is used for them.
    const std::optional<Account> a = store_.accountById(account);
    if (!a || a->guest) {
        return std::nullopt;
    }
    Statement s = store_.database().prepare("SELECT verifier FROM bank_passwords WHERE account = ?1");
    s.bind(1, static_cast<std::int64_t>(account));
    if (s.step()) {
        // The encoded verifier is stored as raw bytes and copied back one to one;
        // replaceBankVerifier() writes it the same way.
        const std::vector<std::uint8_t> text = s.blob(0);
        PasswordVerifier v;
        v.encoded.assign(text.begin(), text.end());
        return v;
    }
    // Until the player sets one, the bank opens with the login password.
    return store_.verifierOf(account);
}

// Replaces the verifier only if the current one still equals old, so of two changes that start
// from the same password the second is refused. For a player without a bank password, old must be
// the login verifier, because that is what bankVerifier() returns then.
bool SqliteLobbyStore::replaceBankVerifier(std::int32_t account, const PasswordVerifier& old,
                                           const PasswordVerifier& made)
{
    // An empty verifier is refused before anything is read; stored, it would take the place of the
    // login password as the current verifier.
    if (made.encoded.empty()) {
        return false;
    }
    Database::Transaction tx(store_.database());
    // Read inside the transaction, so the comparison and the write below act on the same state.
    const std::optional<PasswordVerifier> current = bankVerifier(account);
    if (!current || !(*current == old)) {
        return false;
    }
    // The account is the primary key, so this covers both the first bank password and a later
    // change. From the first one on, the bank no longer follows the login password.
    Statement s =
        store_.database().prepare("INSERT OR REPLACE INTO bank_passwords (account, verifier) VALUES (?1, ?2)");
    s.bind(1, static_cast<std::int64_t>(account))
        .bindBlob(2, std::vector<std::uint8_t>(made.encoded.begin(), made.encoded.end()));
    return s.run() && tx.commit();
}

// =====================================================================================================================
// Promotion
// =====================================================================================================================

std::optional<Promoter> SqliteLobbyStore::promoter(std::int32_t account)
{
    // Leaves out the photos, which can be large; promoterPhotos() loads them separately.
    Statement s = store_.database().prepare(
        "SELECT account, true_name, id_card_no, phone, address, bank_name, bank_no, remark, check_state, applied "
        "FROM promoters WHERE account = ?1");
    s.bind(1, static_cast<std::int64_t>(account));
    if (!s.step()) {
        return std::nullopt;
    }
    Promoter p;
    p.account = static_cast<std::int32_t>(s.integer(0));
    p.trueName = s.text(1);
    p.idCardNo = s.text(2);
    p.phone = s.text(3);
    p.address = s.text(4);
    p.bankName = s.text(5);
    p.bankNo = s.text(6);
    p.remark = s.text(7);
    p.checkState = static_cast<int>(s.integer(8));
    p.applied = s.integer(9);
    return p;
}

// Stores a whole application. OR REPLACE drops an earlier row of the account first, so the check
// state, remark and both photos are overwritten too; use setPromoterState() to change a decision
// and keep the rest.
bool SqliteLobbyStore::savePromoter(const Promoter& p, const std::vector<std::uint8_t>& front,
                                    const std::vector<std::uint8_t>& back)
{
    Statement s = store_.database().prepare(
        "INSERT OR REPLACE INTO promoters (account, true_name, id_card_no, phone, address, bank_name, bank_no, "
        "remark, check_state, applied, photo_front, photo_back) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
        "?11, ?12)");
    s.bind(1, static_cast<std::int64_t>(p.account))
        .bind(2, p.trueName)
        .bind(3, p.idCardNo)
        .bind(4, p.phone)
        .bind(5, p.address)
        .bind(6, p.bankName)
        .bind(7, p.bankNo)
        .bind(8, p.remark)
        .bind(9, static_cast<std::int64_t>(p.checkState))
        .bind(10, p.applied)
        .bindBlob(11, front)
        .bindBlob(12, back);
    return s.run();
}

// SQLite counts a matched row as changed even when the new values equal the old ones. False
// therefore means that the account has no application or the update failed, not that the state was
// already set.
bool SqliteLobbyStore::setPromoterState(std::int32_t account, int checkState, const std::string& remark)
{
    Statement s = store_.database().prepare("UPDATE promoters SET check_state = ?1, remark = ?2 WHERE account = ?3");
    s.bind(1, static_cast<std::int64_t>(checkState)).bind(2, remark).bind(3, static_cast<std::int64_t>(account));
    return s.run() && store_.database().changes() == 1;
}

// Front first, back second. An account without an application gives two empty vectors.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> SqliteLobbyStore::promoterPhotos(std::int32_t account)
{
    Statement s = store_.database().prepare("SELECT photo_front, photo_back FROM promoters WHERE account = ?1");
    s.bind(1, static_cast<std::int64_t>(account));
    if (!s.step()) {
        return {};
    }
    return {s.blob(0), s.blob(1)};
}

// Lists the accounts whose agent is this promoter, with the cents of their credited orders. The
// sum is a subquery, so accounts that have paid nothing stay in the list with 0. Ordering by id
// keeps the pages steady, as new accounts with higher ids land at the end.
std::vector<Referral> SqliteLobbyStore::referrals(std::int32_t promoter, int offset, int limit)
{
    Statement s = store_.database().prepare(
        "SELECT a.id, a.nick, a.created, COALESCE((SELECT SUM(o.price_cents) FROM orders o WHERE o.account = a.id AND "
        "EXISTS (SELECT 1 FROM money_requests r WHERE r.key = 'order:' || o.id)), 0) FROM accounts a WHERE a.agent = "
        "?1 ORDER BY a.id LIMIT ?2 OFFSET ?3");
    s.bind(1, static_cast<std::int64_t>(promoter))
        .bind(2, static_cast<std::int64_t>(limit))
        .bind(3, static_cast<std::int64_t>(offset));
    std::vector<Referral> out;
    while (s.step()) {
        out.push_back(Referral{static_cast<std::int32_t>(s.integer(0)), s.text(1), s.integer(2), s.integer(3)});
    }
    return out;
}

// The join with money_requests drops orders that were not credited and supplies the time of the
// credit, which is what the list is sorted by and returns; it can be later than the order itself.
// Passing 0 as onlyAccount turns the account filter off, another value narrows the list to that
// account.
std::vector<ReferralPayment> SqliteLobbyStore::referralPayments(std::int32_t promoter, std::int32_t onlyAccount,
                                                                int offset, int limit)
{
    Statement s = store_.database().prepare(
        "SELECT o.id, o.account, a.nick, o.price_cents, r.created FROM orders o JOIN accounts a ON a.id = o.account "
        "JOIN money_requests r ON r.key = 'order:' || o.id WHERE a.agent = ?1 AND (?2 = 0 OR o.account = ?2) "
        "ORDER BY r.created DESC, o.rowid DESC LIMIT ?3 OFFSET ?4");
    s.bind(1, static_cast<std::int64_t>(promoter))
        .bind(2, static_cast<std::int64_t>(onlyAccount))
        .bind(3, static_cast<std::int64_t>(limit))
        .bind(4, static_cast<std::int64_t>(offset));
    std::vector<ReferralPayment> out;
    while (s.step()) {
        out.push_back(
            ReferralPayment{s.text(0), static_cast<std::int32_t>(s.integer(1)), s.text(2), s.integer(3), s.integer(4)});
    }
    return out;
}

// Totals the same credited orders that referralPayments() lists without an account filter. Both
// must keep the same idea of a credited order, or the total will not match the pages.
std::int64_t SqliteLobbyStore::referralPaidCents(std::int32_t promoter)
{
    Statement s = store_.database().prepare(
        "SELECT COALESCE(SUM(o.price_cents), 0) FROM orders o JOIN accounts a ON a.id = o.account WHERE a.agent = ?1 "
        "AND EXISTS (SELECT 1 FROM money_requests r WHERE r.key = 'order:' || o.id)");
    s.bind(1, static_cast<std::int64_t>(promoter));
    return s.step() ? s.integer(0) : 0;
}

// =====================================================================================================================
// Contests
// =====================================================================================================================

std::int64_t SqliteLobbyStore::newContestRun(std::uint32_t contestId, std::uint32_t roomId, std::int64_t beginTime,
                                             std::int64_t time)
{
    // A run starts in state 'signup', one of the two states abortOpenContests() treats as
    // unfinished.
    Statement s = store_.database().prepare(
        "INSERT INTO contest_runs (contest_id, room_id, begin_time, state, created) VALUES (?1, ?2, ?3, 'signup', ?4)");
    s.bind(1, static_cast<std::int64_t>(contestId))
        .bind(2, static_cast<std::int64_t>(roomId))
        .bind(3, beginTime)
        .bind(4, time);
    // SQLite numbers these rows from 1, so 0 cannot be a real run and stands for failure.
    return s.run() ? store_.database().lastInsertId() : 0;
}

// Does not check the previous state. An unknown run changes no row and still gives true. The text
// must match what abortOpenContests() looks for: a new state name for a running contest would be
// passed over there.
bool SqliteLobbyStore::setContestRunState(std::int64_t run, const std::string& state)
{
    Statement s = store_.database().prepare("UPDATE contest_runs SET state = ?1 WHERE id = ?2");
    s.bind(1, state).bind(2, run);
    return s.run();
}

// Returns withdrawn entries too, so callers must look at active. A repeated sign-up updates its
// old row, so a player who withdrew and came back keeps the first place in this order.
std::vector<ContestEntry> SqliteLobbyStore::contestEntries(std::int64_t run)
{
    Statement s =
        store_.database().prepare("SELECT account, fee, active FROM contest_entries WHERE run = ?1 ORDER BY rowid");
    s.bind(1, run);
    std::vector<ContestEntry> out;
    while (s.step()) {
        out.push_back(ContestEntry{static_cast<std::int32_t>(s.integer(0)), s.integer(1), s.integer(2) != 0});
    }
    return out;
}

// Takes the fee and marks the player as signed up in one transaction. A player already active gets
// Repeated, with no charge and no balances. The caller's fee is stored with the entry, as
// contestWithdraw() pays back that amount.
MoneyResult SqliteLobbyStore::contestSignUp(std::int64_t run, std::int32_t account, std::int64_t fee, std::int64_t time)
{
    Database& db = store_.database();
    Database::Transaction tx(db);
    Statement find = db.prepare("SELECT active, signups FROM contest_entries WHERE run = ?1 AND account = ?2");
    find.bind(1, run).bind(2, static_cast<std::int64_t>(account));
    std::int64_t signups = 0;
    if (find.step()) {
        if (find.integer(0) != 0) {
            MoneyResult out;
            out.outcome = MoneyOutcome::Repeated;
            return out;
        }
        // Carries on from the last number used. Starting again at 0 would build the key of the
        // first fee, which has already been used.
        signups = find.integer(1);
    }
    // Each sign-up of a run is a request of its own, numbered: a player may sign up, withdraw and sign up again.
    MoneyResult paid;
    // Stands in as the result when the contest is free and no request is made.
    paid.outcome = MoneyOutcome::Applied;
    if (fee > 0) {
        MoneyRequest r;
        r.key = feeKey(run, account, signups + 1);
        r.reason = reason::kContestFee;
        r.actor = account;
        r.time = time;
        r.postings.push_back(Posting{account, Asset::Coins, -fee, false});
        paid = store_.money().apply(r);
        if (!paid.ok()) {
            return paid;
        }
    }
    // Creates the entry or revives the withdrawn one. The new number is saved even for a free
    // sign-up. For example, sign-up stores 1, withdrawal leaves it at 1, and the next sign-up
    // stores 2.
    Statement upsert = db.prepare(
        "INSERT INTO contest_entries (run, account, fee, active, signups) VALUES (?1, ?2, ?3, 1, ?4) ON CONFLICT "
        "(run, account) DO UPDATE SET fee = excluded.fee, active = 1, signups = excluded.signups");
    upsert.bind(1, run).bind(2, static_cast<std::int64_t>(account)).bind(3, fee).bind(4, signups + 1);
    if (!upsert.run() || !tx.commit()) {
        return failed();
    }
    // A free sign-up made no request, so the balances are read here; a successful result then has
    // an entry in after in both cases.
    if (paid.after.empty()) {
        paid.after.push_back(store_.money().balances(account).value_or(Balances{}));
    }
    return paid;
}

// Ends an active entry and pays back its fee in one transaction. abortOpenContests() calls this
// with its own transaction open, so Transaction has to work nested, and the outer one then decides
// whether the refund stays.
MoneyResult SqliteLobbyStore::contestWithdraw(std::int64_t run, std::int32_t account, std::int64_t time)
{
    Database& db = store_.database();
    Database::Transaction tx(db);
    Statement find = db.prepare("SELECT fee, signups FROM contest_entries WHERE run = ?1 AND account = ?2 AND "
                                "active = 1");
    find.bind(1, run).bind(2, static_cast<std::int64_t>(account));
    if (!find.step()) {
        MoneyResult out;
        out.outcome = MoneyOutcome::Invalid; // not signed up
        return out;
    }
    // The fee comes from the entry and not from the caller, so the refund equals what was charged
    // at this sign-up.
    const std::int64_t fee = find.integer(0);
    const std::int64_t signups = find.integer(1);
    MoneyResult back;
    back.outcome = MoneyOutcome::Applied;
    if (fee > 0) {
        MoneyRequest r;
        r.key = refundKey(run, account, signups);
        r.reason = reason::kContestRefund;
        r.actor = account;
        r.time = time;
        r.postings.push_back(Posting{account, Asset::Coins, fee, false});
        back = store_.money().apply(r);
        if (!back.ok()) {
            return back;
        }
    }
    // The row is kept, not deleted, because its signups number is needed for the next fee key.
    Statement off = db.prepare("UPDATE contest_entries SET active = 0 WHERE run = ?1 AND account = ?2");
    off.bind(1, run).bind(2, static_cast<std::int64_t>(account));
    if (!off.run() || !tx.commit()) {
        return failed();
    }
    if (back.after.empty()) {
        back.after.push_back(store_.money().balances(account).value_or(Balances{}));
    }
    return back;
}

// Pays the prizes, records the places and closes the run in one transaction; a failure at one
// place gives up the whole batch. It can be called again for the same run, since prizes already
// paid are passed over and places are replaced.
bool SqliteLobbyStore::finishContest(std::int64_t run, const std::vector<ContestPlace>& places, std::int64_t time)
{
    Database& db = store_.database();
    Database::Transaction tx(db);
    for (const ContestPlace& p : places) {
        if (p.prize > 0) {
            MoneyRequest r;
            // Has no sign-up number, unlike the fee and refund keys: a player gets one prize per
            // run, however often they signed up.
            r.key = "contest:" + std::to_string(run) + ":" + std::to_string(p.account) + ":prize";
            r.reason = reason::kContestPrize;
            r.actor = p.account;
            r.time = time;
            r.postings.push_back(Posting{p.account, p.prizeAsset, p.prize, false});
            const MoneyResult paid = store_.money().apply(r);
            // Repeated means this prize was paid earlier, so the place is still recorded and the
            // loop goes on.
            if (!paid.ok() && paid.outcome != MoneyOutcome::Repeated) {
                return false;
            }
        }
        Statement s = db.prepare("INSERT OR REPLACE INTO contest_places (run, account, rank, points, prize, "
                                 "prize_asset) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        // The asset is stored as the number of its enum value, so renumbering Asset would change
        // the meaning of existing rows.
        s.bind(1, run)
            .bind(2, static_cast<std::int64_t>(p.account))
            .bind(3, static_cast<std::int64_t>(p.rank))
            .bind(4, p.points)
            .bind(5, p.prize)
            .bind(6, static_cast<std::int64_t>(p.prizeAsset));
        if (!s.run()) {
            return false;
        }
    }
    // With no entry active, contestWithdraw() finds nothing to refund, so a fee cannot be taken
    // back once the contest is over.
    Statement done = db.prepare("UPDATE contest_entries SET active = 0 WHERE run = ?1");
    done.bind(1, run);
    return done.run() && setContestRunState(run, "finished") && tx.commit();
}

// Refunds the active entries of runs left in 'signup' or 'playing' and marks those runs 'aborted'.
// Runs that are really in progress match as well, so call it while no contest is being played.
// Returns the number of entries withdrawn, free ones included.
int SqliteLobbyStore::abortOpenContests(std::int64_t time)
{
    Database& db = store_.database();
    // The ids are collected first, so the SELECT is finished before the loop updates the table it
    // reads from.
    std::vector<std::int64_t> runs;
    {
        Statement s = db.prepare("SELECT id FROM contest_runs WHERE state IN ('signup', 'playing') ORDER BY id");
        while (s.step()) {
            runs.push_back(s.integer(0));
        }
    }
    int refunded = 0;
    for (const std::int64_t run : runs) {
        // One transaction per run: a run that fails is not committed, stays open for a later call,
        // and does not hold up the others.
        Database::Transaction tx(db);
        int n = 0;
        bool ok = true;
        for (const ContestEntry& e : contestEntries(run)) {
            if (!e.active) {
                continue;
            }
            // Repeated counts as success, because the refund under that key has already been made.
            // After a real failure the loop still goes through the remaining entries, but ok stays
            // false and the run is not committed.
            const MoneyResult back = contestWithdraw(run, e.account, time);
            ok = ok && (back.ok() || back.outcome == MoneyOutcome::Repeated);
            ++n;
        }
        // Entries are added to the total after the commit, so those of a failed run are not
        // reported. A run without active entries is still marked as aborted.
        if (ok && setContestRunState(run, "aborted") && tx.commit()) {
            refunded += n;
        }
    }
    if (refunded > 0) {
        QM::QMLog::logInfo("database: %d contest entries of unfinished contests refunded", refunded);
    }
    return refunded;
}

// In SQLite rank = 1 is worth 1 or 0, so its sum counts the wins: places 3, 1 and 1 give 2 wins,
// best rank 1 and 3 contests. A best rank of 0 means the account has no recorded place.
ContestStats SqliteLobbyStore::contestStats(std::int32_t account)
{
    Statement s = store_.database().prepare(
        "SELECT COALESCE(SUM(rank = 1), 0), COALESCE(MIN(rank), 0), COUNT(*) FROM contest_places WHERE account = ?1");
    s.bind(1, static_cast<std::int64_t>(account));
    if (!s.step()) {
        return {};
    }
    return ContestStats{static_cast<int>(s.integer(0)), static_cast<int>(s.integer(1)), static_cast<int>(s.integer(2))};
}

// =====================================================================================================================
// Rewards
// =====================================================================================================================

OnlineState SqliteLobbyStore::onlineState(std::int32_t account, std::int64_t day)
{
    // There is one row per account, holding the last day written. A row of another day reads as
    // zero seconds and claims but is left alone; the next addOnlineSeconds() or claimOnline()
    // overwrites it.
    Statement s = store_.database().prepare("SELECT day, seconds, claims FROM online_time WHERE account = ?1");
    s.bind(1, static_cast<std::int64_t>(account));
    if (!s.step() || s.integer(0) != day) {
        return OnlineState{day, 0, 0};
    }
    return OnlineState{day, s.integer(1), static_cast<int>(s.integer(2))};
}

// Adds time to the day's count and leaves the claims of that day unchanged. Zero or negative
// seconds are accepted without a write, so they cannot lower the count or start a new day.
bool SqliteLobbyStore::addOnlineSeconds(std::int32_t account, std::int64_t day, std::int64_t seconds)
{
    if (seconds <= 0) {
        return true;
    }
    // A new day starts from nothing.
    Statement s = store_.database().prepare(
        "INSERT INTO online_time (account, day, seconds, claims) VALUES (?1, ?2, ?3, 0) ON CONFLICT (account) DO "
        "UPDATE SET seconds = CASE WHEN day = excluded.day THEN seconds + excluded.seconds ELSE excluded.seconds END, "
        "claims = CASE WHEN day = excluded.day THEN claims ELSE 0 END, day = excluded.day");
    // In the update, a plain column name means the old row and excluded the new values, so both
    // CASE tests see the old day although day is set too. From day 10 with 500 seconds and 2
    // claims, adding 60 on day 10 gives 560 and 2; adding 60 on day 11 gives 60 and 0.
    s.bind(1, static_cast<std::int64_t>(account)).bind(2, day).bind(3, seconds);
    return s.run();
}

// Pays one online reward and moves the claim counter on. The caller passes the claims already made
// and must have checked that enough seconds were reached, as neither is compared with the stored
// row. Account 42 on day 100 with 2 claims uses the key "online:42:100:3".
MoneyResult SqliteLobbyStore::claimOnline(std::int32_t account, std::int64_t day, int claims, std::int64_t amount,
                                          std::int64_t time)
{
    Database& db = store_.database();
    Database::Transaction tx(db);
    MoneyRequest r;
    // The day's claim number: a second claim for the same number (two connections at once) is the same request.
    r.key = "online:" + std::to_string(account) + ":" + std::to_string(day) + ":" + std::to_string(claims + 1);
    r.reason = reason::kOnlineReward;
    r.actor = account;
    r.time = time;
    r.postings.push_back(Posting{account, Asset::Coins, amount, false});
    const MoneyResult paid = store_.money().apply(r);
    if (!paid.ok()) {
        return paid;
    }
    // The seconds go back to 0, so the time for the next reward is counted from this claim.
    // Payment and reset share the transaction; without that, a paid claim could leave the old
    // seconds in place.
    Statement s = db.prepare("INSERT INTO online_time (account, day, seconds, claims) VALUES (?1, ?2, 0, ?3) ON "
                             "CONFLICT (account) DO UPDATE SET day = excluded.day, seconds = 0, claims = "
                             "excluded.claims");
    s.bind(1, static_cast<std::int64_t>(account)).bind(2, day).bind(3, static_cast<std::int64_t>(claims + 1));
    if (!s.run() || !tx.commit()) {
        return failed();
    }
    return paid;
}

// =====================================================================================================================
// Records
// =====================================================================================================================

std::vector<PrivateRoomRecord> SqliteLobbyStore::roomRecords(std::int32_t account, int limit)
{
    Database& db = store_.database();
    std::vector<PrivateRoomRecord> out;
    {
        // Takes closed rooms where the account had a seat and at least one round was recorded, so
        // rooms dissolved before a result do not appear. A room without an end time shows its
        // creation time, but is sorted by the missing end and so comes last, as SQLite places NULL
        // at the end of a descending order.
        Statement s = db.prepare(
            "SELECT p.id, p.number, p.state, COALESCE(p.ended, p.created) FROM private_rooms p WHERE p.state IN "
            "('finished', 'dissolved') AND EXISTS (SELECT 1 FROM private_room_seats s WHERE s.room = p.id AND "
            "s.user = ?1) AND EXISTS (SELECT 1 FROM round_records r WHERE r.room = p.id) ORDER BY p.ended DESC, p.id "
            "DESC LIMIT ?2");
        s.bind(1, static_cast<std::int64_t>(account)).bind(2, static_cast<std::int64_t>(limit));
        while (s.step()) {
            PrivateRoomRecord r;
            r.id = s.integer(0);
            r.number = static_cast<std::uint32_t>(s.integer(1));
            r.state = s.text(2);
            r.ended = s.integer(3);
            out.push_back(std::move(r));
        }
    }
    for (PrivateRoomRecord& r : out) {
        // The total of a seat is taken from the score column with its number: seat 2 adds up
        // score2 over the rounds of the room. The LEFT JOIN keeps a seat whose account no longer
        // exists, with an empty nick, so the other players' record stays complete.
        Statement seats = db.prepare(
            "SELECT s.seat, s.user, COALESCE(a.nick, ''), COALESCE((SELECT SUM(CASE s.seat WHEN 0 THEN score0 WHEN 1 "
            "THEN score1 WHEN 2 THEN score2 ELSE score3 END) FROM round_records WHERE room = s.room), 0) FROM "
            "private_room_seats s LEFT JOIN accounts a ON a.id = s.user WHERE s.room = ?1 ORDER BY s.seat");
        seats.bind(1, r.id);
        while (seats.step()) {
            // The seat number itself is not passed on; the players are just listed in seat order.
            r.seats.push_back(RecordSeat{static_cast<std::int32_t>(seats.integer(1)), seats.text(2), seats.integer(3)});
        }
    }
    return out;
}

std::vector<RecordRound> SqliteLobbyStore::roomRounds(std::int64_t room)
{
    // Returns the rounds in playing order. The room is not checked against an account, so the
    // caller decides who may see it.
    Statement s = store_.database().prepare("SELECT round, win_seat, hu_type, score0, score1, score2, score3, ended "
                                            "FROM round_records WHERE room = ?1 ORDER BY round");
    s.bind(1, room);
    std::vector<RecordRound> out;
    while (s.step()) {
        RecordRound r;
        r.round = static_cast<int>(s.integer(0));
        r.winSeat = static_cast<int>(s.integer(1));
        r.huType = static_cast<std::int32_t>(s.integer(2));
        // score0 to score3 are columns 3 to 6, so seat i is read from column 3 + i, and ended
        // follows at 7.
        for (int i = 0; i < 4; ++i) {
            r.scores[i] = s.integer(3 + i);
        }
        r.ended = s.integer(7);
        out.push_back(r);
    }
    return out;
}

std::vector<std::pair<std::string, std::int64_t>> SqliteLobbyStore::richest(int limit)
{
    // Ranks by the money column of accounts alone. Equal amounts are ordered by id, so ties do not
    // change places between calls.
    Statement s = store_.database().prepare("SELECT nick, money FROM accounts ORDER BY money DESC, id LIMIT ?1");
    s.bind(1, static_cast<std::int64_t>(limit));
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (s.step()) {
        out.emplace_back(s.text(0), s.integer(1));
    }
    return out;
}

} // namespace velmora::server
