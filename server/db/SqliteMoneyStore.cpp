/*
 * Changes account balances under request keys and writes a ledger row beside each change, so that
 * a balance can be recomputed from its rows. apply() checks the request, opens a Scope, looks for
 * the key, posts the amounts in order and commits; a return before the commit undoes everything
 * written so far. carryOverUnledgered() feeds balances that have no rows through apply(), and
 * audit() adds the ledger up again and compares it with the accounts columns. open() has to run
 * first, because the other methods need its tables and the lottery column.
 */
#include "server/db/SqliteMoneyStore.h"

#include "base/QMLog.h"

#include <limits>
#include <map>
#include <utility>

namespace velmora::server {

namespace {

// The primary key on key lets a request be stored only once. AUTOINCREMENT never hands out an id
// again, so ledger() can page by the last id seen. The actor index has its two equality columns
// before created, which suits the filters of requests() and countRequests().
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS money_requests (
    key     TEXT PRIMARY KEY,
    reason  TEXT NOT NULL,
    actor   INTEGER NOT NULL,
    created INTEGER NOT NULL,
    note    TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS money_requests_actor ON money_requests (actor, reason, created);
CREATE TABLE IF NOT EXISTS ledger (
    id      INTEGER PRIMARY KEY AUTOINCREMENT,
    request TEXT NOT NULL REFERENCES money_requests (key),
    account INTEGER NOT NULL,
    asset   INTEGER NOT NULL,
    amount  INTEGER NOT NULL,
    balance INTEGER NOT NULL,
    created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ledger_account ON ledger (account, asset);
CREATE INDEX IF NOT EXISTS ledger_request ON ledger (request);
)sql";

// The balance column of each asset, with its two statements: constant texts, never built from input.
struct AssetSql
{
    // Takes the account as ?1.
    const char* select;
    // Takes the new balance as ?1 and the account as ?2, so the account's place differs from the
    // select.
    const char* update;
};
// Indexed by the number of the Asset, so the rows must keep the enum's order. The ledger stores
// the same number: a reordering would post to the wrong column and change the meaning of rows
// already written.
constexpr AssetSql kAssetSql[kAssetCount] = {
    {"SELECT money FROM accounts WHERE id = ?1", "UPDATE accounts SET money = ?1 WHERE id = ?2"},
    {"SELECT bank FROM accounts WHERE id = ?1", "UPDATE accounts SET bank = ?1 WHERE id = ?2"},
    {"SELECT room_cards FROM accounts WHERE id = ?1", "UPDATE accounts SET room_cards = ?1 WHERE id = ?2"},
    {"SELECT lottery FROM accounts WHERE id = ?1", "UPDATE accounts SET lottery = ?1 WHERE id = ?2"},
};

// The cast to an unsigned type makes a negative number huge, so one comparison refuses both ends
// of the range. It guards the index into kAssetSql.
bool validAsset(Asset a)
{
    return static_cast<std::size_t>(a) < kAssetCount;
}

// One apply(): a transaction of its own, or a savepoint inside the caller's. Rolls back unless committed.
class Scope
{
public:
    // SQLite does not nest BEGIN, so an open transaction gets a savepoint instead. The choice is
    // made once here, because commit() and rollback() must end the same kind that was begun.
    explicit Scope(Database& db) : db_(db), nested_(db.inTransaction())
    {
        ok_ = db_.exec(nested_ ? "SAVEPOINT money_apply" : "BEGIN IMMEDIATE");
    }
    // Covers the early returns of apply(). Nothing is undone when the begin itself failed or when
    // commit() or rollback() has already ended the scope.
    ~Scope()
    {
        if (ok_ && !done_) {
            rollback();
        }
    }
    bool ok() const { return ok_; }
    // For a savepoint, success only merges the changes into the caller's transaction; they last
    // only if the caller commits too. A failed COMMIT can leave the transaction open, hence the
    // explicit rollback.
    bool commit()
    {
        done_ = true;
        if (db_.exec(nested_ ? "RELEASE money_apply" : "COMMIT")) {
            return true;
        }
        rollback();
        return false;
    }
    void rollback()
    {
        done_ = true;
        if (nested_) {
            // ROLLBACK TO undoes the changes but keeps the savepoint on the stack; the RELEASE
            // after it takes it off.
            db_.exec("ROLLBACK TO money_apply");
            db_.exec("RELEASE money_apply");
        } else {
            db_.exec("ROLLBACK");
        }
    }

private:
    Database& db_;
    bool nested_;
    bool ok_ = false;
    // Set by both commit() and rollback(), so that the destructor does not end the scope a second
    // time.
    bool done_ = false;
};

// Gives nullopt both for a missing account and for a read that failed. The column order must match
// the field order of Balances, which is filled by position.
std::optional<Balances> readBalances(Database& db, std::int32_t account)
{
    Statement s = db.prepare("SELECT money, bank, room_cards, lottery FROM accounts WHERE id = ?1");
    s.bind(1, static_cast<std::int64_t>(account));
    if (!s.step()) {
        return std::nullopt;
    }
    return Balances{s.integer(0), s.integer(1), s.integer(2), s.integer(3)};
}

// Reads by position: key, reason, actor, created, note. The SELECTs in request() and requests()
// must keep this order.
StoredRequest readRequest(const Statement& s)
{
    return StoredRequest{s.text(0), s.text(1), static_cast<std::int32_t>(s.integer(2)), s.integer(3), s.text(4)};
}

} // namespace

// Can run at each start, since the column is added only when absent and the schema uses IF NOT
// EXISTS. Without an accounts table the count is 0, the ALTER fails and so does open().
bool SqliteMoneyStore::open()
{
    // The lottery column came with the gift shop; older account tables get it with no tickets.
    Statement column = db_.prepare("SELECT COUNT(*) FROM pragma_table_info('accounts') WHERE name = 'lottery'");
    if (!column.step()) {
        return false;
    }
    if (column.integer(0) == 0 && !db_.exec("ALTER TABLE accounts ADD COLUMN lottery INTEGER NOT NULL DEFAULT 0")) {
        return false;
    }
    return db_.exec(kSchema);
}

// Applies all postings or none. On success applied[i] is what posting i really moved and after[i]
// holds its account's balances once all postings are done; on refusal both are empty and refused
// is the index of the posting at fault.
MoneyResult SqliteMoneyStore::apply(const MoneyRequest& r)
{
    MoneyResult out;
    const bool validShape = !r.key.empty() && r.key.size() <= kMaxKeyBytes && !r.reason.empty() &&
                            r.note.size() <= kMaxNoteBytes && !r.postings.empty() && r.postings.size() <= kMaxPostings;
    if (!validShape) {
        out.outcome = MoneyOutcome::Invalid;
        return out;
    }
    for (const Posting& p : r.postings) {
        // Zero is refused as a posting that says nothing, and upToBalance makes sense only for a
        // debit. The smallest 64-bit value has no positive counterpart.
        const bool valid = p.account > 0 && validAsset(p.asset) && p.amount != 0 &&
                           p.amount != std::numeric_limits<std::int64_t>::min() && (!p.upToBalance || p.amount < 0);
        if (!valid) {
            out.outcome = MoneyOutcome::Invalid;
            return out;
        }
    }

    Scope scope(db_);
    if (!scope.ok()) {
        return out; // Failed
    }
    {
        // The look-up runs inside the scope, so no other writer can store the key between this
        // check and the insert. The key alone decides: a repeat returns the note stored the first
        // time and posts nothing.
        Statement seen = db_.prepare("SELECT note FROM money_requests WHERE key = ?1");
        seen.bind(1, r.key);
        if (seen.step()) {
            out.outcome = MoneyOutcome::Repeated;
            out.note = seen.text(0);
            scope.rollback(); // nothing was written
            return out;
        }
        // step() is false both for no row and for an error. An error must not pass for a new key.
        if (seen.failed()) {
            return out;
        }
    }
    // The request row first: every ledger row names it.
    Statement insertRequest =
        db_.prepare("INSERT INTO money_requests (key, reason, actor, created, note) VALUES (?1, ?2, ?3, ?4, ?5)");
    insertRequest.bind(1, r.key)
        .bind(2, r.reason)
        .bind(3, static_cast<std::int64_t>(r.actor))
        .bind(4, r.time)
        .bind(5, r.note);
    if (!insertRequest.run()) {
        return out;
    }
    Statement insertRow = db_.prepare("INSERT INTO ledger (request, account, asset, amount, balance, created) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    int rows = 0;
    for (std::size_t i = 0; i < r.postings.size(); ++i) {
        const Posting& p = r.postings[i];
        const AssetSql& sql = kAssetSql[static_cast<std::size_t>(p.asset)];
        // The balance is read afresh for each posting, so postings on the same account and asset
        // build on each other: from 100, debits of 30 and 20 read 100 and then 70, and end at 50.
        Statement read = db_.prepare(sql.select);
        read.bind(1, static_cast<std::int64_t>(p.account));
        if (!read.step()) {
            if (read.failed()) {
                return out;
            }
            // Leaving here also takes back the request row and the postings before this one, so
            // the same key can be tried again.
            out.outcome = MoneyOutcome::NoAccount;
            out.refused = i;
            out.applied.clear();
            return out;
        }
        const std::int64_t balance = read.integer(0);
        std::int64_t amount = p.amount;
        // Takes what is there instead of refusing: with a balance of 30 and an amount of -50, the
        // sum is -20, so the amount becomes -30 and the balance ends at 0. A balance already below
        // zero gives nothing.
        if (p.upToBalance && balance + amount < 0) {
            amount = balance < 0 ? 0 : -balance;
        }
        // Recorded before the zero check, so that applied keeps the same indexes as the postings.
        out.applied.push_back(amount);
        if (amount == 0) {
            continue;
        }
        std::int64_t next = 0;
        // The sum can only leave the 64-bit range upwards for a credit and downwards for a debit,
        // so the sign of the amount picks the outcome.
        if (__builtin_add_overflow(balance, amount, &next)) {
            out.outcome = amount > 0 ? MoneyOutcome::Overflow : MoneyOutcome::Insufficient;
            out.refused = i;
            out.applied.clear();
            return out;
        }
        // Holds for credits too: a balance of -10 with a credit of 5 would stay at -5 and is
        // refused.
        if (next < 0) {
            out.outcome = MoneyOutcome::Insufficient;
            out.refused = i;
            out.applied.clear();
            return out;
        }
        Statement write = db_.prepare(sql.update);
        write.bind(1, next).bind(2, static_cast<std::int64_t>(p.account));
        // The one prepared insert serves all postings, and SQLite needs a reset before a statement
        // that has run can be bound again.
        insertRow.reset();
        insertRow.bind(1, r.key)
            .bind(2, static_cast<std::int64_t>(p.account))
            .bind(3, static_cast<std::int64_t>(p.asset))
            .bind(4, amount)
            .bind(5, next)
            .bind(6, r.time);
        if (!write.run() || !insertRow.run()) {
            out.applied.clear();
            return out;
        }
        ++rows;
    }
    // Read before the commit, while the write lock still keeps other writers out, so the figures
    // are those this request produced. Two postings on one account report the same final balances.
    for (const Posting& p : r.postings) {
        const std::optional<Balances> b = readBalances(db_, p.account);
        if (!b) {
            out.applied.clear();
            out.after.clear();
            return out;
        }
        out.after.push_back(*b);
    }
    if (rows == 0) {
        // Every posting took nothing (a debit of an empty balance): no change, and no request left behind that a
        // ledger row would not explain.
        scope.rollback();
        // The outcome is Applied with zeros in applied, yet the key is not stored: a later call
        // with it is worked out anew and not answered with Repeated.
        out.outcome = MoneyOutcome::Applied;
        return out;
    }
    if (!scope.commit()) {
        out.applied.clear();
        out.after.clear();
        return out;
    }
    out.outcome = MoneyOutcome::Applied;
    return out;
}

std::optional<Balances> SqliteMoneyStore::balances(std::int32_t account)
{
    return readBalances(db_, account);
}

std::optional<StoredRequest> SqliteMoneyStore::request(const std::string& key)
{
    Statement s = db_.prepare("SELECT key, reason, actor, created, note FROM money_requests WHERE key = ?1");
    s.bind(1, key);
    if (!s.step()) {
        return std::nullopt;
    }
    return readRequest(s);
}

// Newest first; rowid settles requests of the same time by order of insertion. since is inclusive,
// and a negative limit becomes -1, which SQLite reads as no limit.
std::vector<StoredRequest> SqliteMoneyStore::requests(std::int32_t actor, std::string_view reason, std::int64_t since,
                                                      int limit)
{
    Statement s = db_.prepare("SELECT key, reason, actor, created, note FROM money_requests WHERE actor = ?1 AND "
                              "reason = ?2 AND created >= ?3 ORDER BY created DESC, rowid DESC LIMIT ?4");
    s.bind(1, static_cast<std::int64_t>(actor))
        .bind(2, reason)
        .bind(3, since)
        .bind(4, static_cast<std::int64_t>(limit < 0 ? -1 : limit));
    std::vector<StoredRequest> out;
    while (s.step()) {
        out.push_back(readRequest(s));
    }
    return out;
}

// Counts from since inclusive. A request that moved nothing left no row and is not counted.
std::int64_t SqliteMoneyStore::countRequests(std::int32_t actor, std::string_view reason, std::int64_t since)
{
    Statement s = db_.prepare("SELECT COUNT(*) FROM money_requests WHERE actor = ?1 AND reason = ?2 AND created >= ?3");
    s.bind(1, static_cast<std::int64_t>(actor)).bind(2, reason).bind(3, since);
    return s.step() ? s.integer(0) : 0;
}

// Gives the net of credits and debits: rows of +100 and -30 give 70. The join is needed because
// the reason stands only in the request row, and COALESCE turns the NULL of an empty sum into 0.
std::int64_t SqliteMoneyStore::ledgerSum(std::int32_t account, Asset asset, std::string_view reason)
{
    Statement s = db_.prepare("SELECT COALESCE(SUM(l.amount), 0) FROM ledger l JOIN money_requests r ON r.key = "
                              "l.request WHERE l.account = ?1 AND l.asset = ?2 AND r.reason = ?3");
    s.bind(1, static_cast<std::int64_t>(account)).bind(2, static_cast<std::int64_t>(asset)).bind(3, reason);
    return s.step() ? s.integer(0) : 0;
}

// Oldest first, starting after afterId. Passing the id of the last row received gives the next
// page.
std::vector<LedgerRow> SqliteMoneyStore::ledger(std::int64_t afterId, int limit)
{
    Statement s = db_.prepare("SELECT l.id, l.request, r.reason, l.account, l.asset, l.amount, l.balance, l.created "
                              "FROM ledger l JOIN money_requests r ON r.key = l.request WHERE l.id > ?1 "
                              "ORDER BY l.id LIMIT ?2");
    s.bind(1, afterId).bind(2, static_cast<std::int64_t>(limit < 0 ? -1 : limit));
    std::vector<LedgerRow> out;
    while (s.step()) {
        LedgerRow row;
        row.id = s.integer(0);
        row.request = s.text(1);
        row.reason = s.text(2);
        row.account = static_cast<std::int32_t>(s.integer(3));
        row.asset = static_cast<Asset>(s.integer(4));
        row.amount = s.integer(5);
        row.balance = s.integer(6);
        row.time = s.integer(7);
        out.push_back(std::move(row));
    }
    return out;
}

// Only reads and reports. An account is listed once in mismatched, however many of its assets
// disagree.
MoneyAudit SqliteMoneyStore::audit()
{
    MoneyAudit a;
    // Sums of the ledger per account and asset, and the chain of balances: each row's balance is the one before it
    // plus its amount.
    std::map<std::pair<std::int32_t, int>, std::int64_t> sums;
    std::map<std::pair<std::int32_t, int>, bool> broken;
    {
        // The running sum needs the rows of one account and asset in the order they were written,
        // which id gives.
        Statement s = db_.prepare("SELECT account, asset, amount, balance FROM ledger ORDER BY account, asset, id");
        while (s.step()) {
            const auto k = std::make_pair(static_cast<std::int32_t>(s.integer(0)), static_cast<int>(s.integer(1)));
            std::int64_t& sum = sums[k];
            sum += s.integer(2);
            // The mark stays even if later rows agree again. Amounts 100, -30, 5 with balances
            // 100, 80, 75 give sums 100, 70, 75: the end matches, but the second row broke the
            // chain.
            if (sum != s.integer(3)) {
                broken[k] = true;
            }
            ++a.rows;
            if (k.second >= 0 && k.second < static_cast<int>(kAssetCount)) {
                a.ledgerTotal[k.second] += s.integer(2);
            }
        }
    }
    {
        Statement s = db_.prepare("SELECT id, money, bank, room_cards, lottery FROM accounts ORDER BY id");
        while (s.step()) {
            const auto id = static_cast<std::int32_t>(s.integer(0));
            bool mismatch = false;
            for (int asset = 0; asset < static_cast<int>(kAssetCount); ++asset) {
                const std::int64_t balance = s.integer(1 + asset);
                a.balanceTotal[asset] += balance;
                const auto k = std::make_pair(id, asset);
                const auto it = sums.find(k);
                // No rows counts as a sum of 0, so a balance that never went through the ledger
                // shows up as a mismatch.
                const std::int64_t ledgered = it == sums.end() ? 0 : it->second;
                if (ledgered != balance || broken.count(k) != 0) {
                    mismatch = true;
                }
            }
            if (mismatch) {
                a.mismatched.push_back(id);
            }
        }
    }
    {
        Statement s = db_.prepare("SELECT r.reason, l.asset, SUM(l.amount), COUNT(*) FROM ledger l JOIN "
                                  "money_requests r ON r.key = l.request GROUP BY r.reason, l.asset ORDER BY r.reason");
        while (s.step()) {
            const std::string reason = s.text(0);
            const auto asset = static_cast<std::size_t>(s.integer(1));
            // The query yields one row per reason and asset, sorted by reason, so a change of
            // reason starts a new entry and the last entry collects its assets.
            if (a.byReason.empty() || a.byReason.back().reason != reason) {
                a.byReason.push_back(MoneyAudit::ReasonTotal{reason, {}, 0});
            }
            if (asset < kAssetCount) {
                a.byReason.back().total[asset] += s.integer(2);
            }
            a.byReason.back().rows += s.integer(3);
        }
    }
    {
        Statement s = db_.prepare("SELECT COUNT(*) FROM money_requests");
        a.requests = s.step() ? s.integer(0) : 0;
        // apply() stores a request only together with at least one ledger row, so a count above
        // zero here points to rows written or removed some other way.
        Statement empty = db_.prepare("SELECT COUNT(*) FROM money_requests r WHERE NOT EXISTS (SELECT 1 FROM ledger l "
                                      "WHERE l.request = r.key)");
        a.emptyRequests = empty.step() ? empty.integer(0) : 0;
        Statement orphans = db_.prepare("SELECT COUNT(*) FROM ledger l WHERE NOT EXISTS (SELECT 1 FROM "
                                        "money_requests r WHERE r.key = l.request)");
        a.orphanRows = orphans.step() ? orphans.integer(0) : 0;
    }
    return a;
}

// Accounts that have a ledger row are skipped, so a second run does not carry them again. Each
// account has its own transaction, so one that fails does not hold back the rest.
int SqliteMoneyStore::carryOverUnledgered(std::int64_t time)
{
    // Collected in full before the first write, because the query depends on the ledger and
    // accounts rows that the loop below changes.
    std::vector<std::pair<std::int32_t, Balances>> waiting;
    {
        Statement s = db_.prepare("SELECT id, money, bank, room_cards, lottery FROM accounts a WHERE NOT EXISTS "
                                  "(SELECT 1 FROM ledger l WHERE l.account = a.id) AND (money != 0 OR bank != 0 OR "
                                  "room_cards != 0 OR lottery != 0)");
        while (s.step()) {
            waiting.emplace_back(static_cast<std::int32_t>(s.integer(0)),
                                 Balances{s.integer(1), s.integer(2), s.integer(3), s.integer(4)});
        }
    }
    int carried = 0;
    for (const auto& [id, b] : waiting) {
        Database::Transaction tx(db_);
        // apply() adds to the balance it finds, so the columns are cleared first: 500 coins become
        // 0, then a posting of 500 brings them back to 500 with a matching row. Without this the
        // account would end at 1000.
        Statement zero =
            db_.prepare("UPDATE accounts SET money = 0, bank = 0, room_cards = 0, lottery = 0 WHERE id = ?1");
        zero.bind(1, static_cast<std::int64_t>(id));
        if (!zero.run()) {
            continue;
        }
        MoneyRequest r;
        r.key = "opening:" + std::to_string(id);
        r.reason = reason::kOpening;
        r.time = time;
        r.note = "carried over";
        const std::int64_t amounts[kAssetCount] = {b.coins, b.bank, b.roomCards, b.lottery};
        for (std::size_t asset = 0; asset < kAssetCount; ++asset) {
            // A negative balance of an earlier version is not carried: the account starts that asset at zero.
            if (amounts[asset] > 0) {
                r.postings.push_back(Posting{id, static_cast<Asset>(asset), amounts[asset], false});
            }
        }
        // apply() runs as a savepoint inside tx, so its postings and the clearing are committed
        // together. An account with only negative balances has no postings: it is just set to zero
        // and still counted.
        if (!r.postings.empty() && !apply(r).ok()) {
            continue;
        }
        if (tx.commit()) {
            ++carried;
        }
    }
    if (carried > 0) {
        QM::QMLog::logInfo("database: %d accounts carried over into the ledger", carried);
    }
    return carried;
}

// ---- Names and small helpers of the interface ----

const char* assetName(Asset asset)
{
    switch (asset) {
    case Asset::Coins:
        return "coins";
    case Asset::Bank:
        return "bank";
    case Asset::RoomCards:
        return "room_cards";
    case Asset::Lottery:
        return "lottery";
    }
    // Reached for a number outside the enum, which ledger() can produce when it casts a stored
    // integer.
    return "unknown";
}

std::int64_t Balances::of(Asset asset) const
{
    switch (asset) {
    case Asset::Coins:
        return coins;
    case Asset::Bank:
        return bank;
    case Asset::RoomCards:
        return roomCards;
    case Asset::Lottery:
        return lottery;
    }
    return 0;
}

const char* outcomeName(MoneyOutcome outcome)
{
    switch (outcome) {
    case MoneyOutcome::Applied:
        return "applied";
    case MoneyOutcome::Repeated:
        return "repeated";
    case MoneyOutcome::Insufficient:
        return "insufficient";
    case MoneyOutcome::Overflow:
        return "overflow";
    case MoneyOutcome::NoAccount:
        return "no account";
    case MoneyOutcome::Invalid:
        return "invalid";
    case MoneyOutcome::Failed:
        return "failed";
    }
    return "unknown";
}

// audit() makes one entry per reason, so the first match is the whole total. A reason without
// ledger rows gives 0.
std::int64_t MoneyAudit::reasonTotal(std::string_view reason, Asset asset) const
{
    for (const ReasonTotal& t : byReason) {
        if (t.reason == reason) {
            return t.total[static_cast<std::size_t>(asset)];
        }
    }
    return 0;
}

} // namespace velmora::server
