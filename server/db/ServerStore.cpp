/*
 * Keeps accounts, private rooms with their round records, and notices in one SQLite database.
 * open() has to succeed first: it makes the tables, brings older data up to date and clears what
 * the last run left behind. Account lookups select the same columns in the same order and share
 * one reader. Coin and card changes leave here as requests to money_, which works on the same db_;
 * a method that pairs such a request with an account write puts both in one Transaction and
 * returns without committing when a part fails. The overloads that get no verifier make one and go
 * on to the overload that takes it.
 */
#include "server/db/ServerStore.h"

#include "base/QMLog.h"
#include "server/core/ServerLimits.h"
#include "server/core/TextCodec.h"

#include <ctime>
#include <set>

namespace velmora::server {

namespace {

constexpr const char* kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    name         TEXT NOT NULL UNIQUE,
    name_key     TEXT,
    pass_salt    BLOB NOT NULL,
    pass_rounds  INTEGER NOT NULL,
    pass_hash    BLOB NOT NULL,
    guest_serial TEXT UNIQUE,
    nick         TEXT NOT NULL,
    male         INTEGER NOT NULL DEFAULT 1,
    money        INTEGER NOT NULL DEFAULT 0,
    bank         INTEGER NOT NULL DEFAULT 0,
    points       INTEGER NOT NULL DEFAULT 0,
    room_cards   INTEGER NOT NULL DEFAULT 0,
    lottery      INTEGER NOT NULL DEFAULT 0,
    wins         INTEGER NOT NULL DEFAULT 0,
    losses       INTEGER NOT NULL DEFAULT 0,
    draws        INTEGER NOT NULL DEFAULT 0,
    cuts         INTEGER NOT NULL DEFAULT 0,
    agent        INTEGER NOT NULL DEFAULT 0,
    head_image   TEXT NOT NULL DEFAULT '',
    created      INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS private_rooms (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    number   INTEGER NOT NULL,
    owner    INTEGER NOT NULL,
    rounds   INTEGER NOT NULL,
    game_set INTEGER NOT NULL,
    cost     INTEGER NOT NULL,
    state    TEXT NOT NULL,
    created  INTEGER NOT NULL,
    ended    INTEGER
);
CREATE TABLE IF NOT EXISTS private_room_seats (
    room INTEGER NOT NULL REFERENCES private_rooms(id),
    seat INTEGER NOT NULL,
    user INTEGER NOT NULL,
    PRIMARY KEY (room, seat)
);
CREATE TABLE IF NOT EXISTS round_records (
    room     INTEGER NOT NULL REFERENCES private_rooms(id),
    round    INTEGER NOT NULL,
    win_seat INTEGER NOT NULL,
    hu_type  INTEGER NOT NULL,
    score0   INTEGER NOT NULL,
    score1   INTEGER NOT NULL,
    score2   INTEGER NOT NULL,
    score3   INTEGER NOT NULL,
    ended    INTEGER NOT NULL,
    PRIMARY KEY (room, round)
);
CREATE TABLE IF NOT EXISTS notices (
    id      INTEGER PRIMARY KEY AUTOINCREMENT,
    title   TEXT NOT NULL,
    content TEXT NOT NULL,
    added   TEXT NOT NULL
);
)sql";

// The columns of both account queries, in this order.
Account readAccount(const Statement& s)
{
    Account a;
    a.id = static_cast<std::int32_t>(s.integer(0));
    a.name = s.text(1);
    a.nick = s.text(2);
    a.male = s.integer(3) != 0;
    // Column 4 is the expression "guest_serial IS NOT NULL": having a value there is what makes an
    // account a guest, and the value itself is not read out.
    a.guest = s.integer(4) != 0;
    a.money = s.integer(5);
    a.bank = s.integer(6);
    a.points = s.integer(7);
    a.roomCards = s.integer(8);
    a.wins = static_cast<std::uint32_t>(s.integer(9));
    a.losses = static_cast<std::uint32_t>(s.integer(10));
    a.draws = static_cast<std::uint32_t>(s.integer(11));
    a.cuts = static_cast<std::uint32_t>(s.integer(12));
    a.agent = static_cast<std::int32_t>(s.integer(13));
    a.headImage = s.text(14);
    a.lottery = s.integer(15);
    return a;
}

// A guest's serial is the guest's only credential (whoever sends it gets the account): only its hash is kept, so
// that the database does not hand out every guest account. Serials are random installation ids: a plain hash is
// enough to find them by, and cannot be turned back.
std::string serialKey(const std::string& serial)
{
    // The prefix keeps hashed serials apart from the "guest-" placeholders that guest() stores for
    // guests without a serial, so the two kinds cannot meet in the unique column.
    return "s256:" + PasswordHash::sha256Hex(serial);
}

// A verifier into the three password columns from `first` on: salt, rounds, hash. Argon2id keeps its encoded text in
// the hash column with no salt and 0 rounds; a PBKDF2 verifier of an earlier version has rounds above 0.
void bindVerifier(Statement& s, int first, const PasswordVerifier& v)
{
    // Fills three neighbouring parameters: with `first` = 2 they are ?2, ?3 and ?4, so a caller
    // goes on at ?5. The round count also tells the two kinds apart when verifierOf() reads them
    // back, so a legacy verifier has to be stored with its own count and the other kind with 0.
    if (v.legacy()) {
        s.bindBlob(first, v.legacySalt)
            .bind(first + 1, static_cast<std::int64_t>(v.legacyIterations))
            .bindBlob(first + 2, v.legacyHash);
        return;
    }
    s.bindBlob(first, {})
        .bind(first + 1, std::int64_t{0})
        .bindBlob(first + 2, std::vector<std::uint8_t>(v.encoded.begin(), v.encoded.end()));
}

// A verifier that was made (making one fails only when its memory cannot be had).
bool usable(const PasswordVerifier& v)
{
    // Asked before a transaction is opened in the methods that store a verifier, so a failed hash
    // leaves the stored password as it was.
    return !v.legacy() || !v.legacyHash.empty();
}

} // namespace

// The run id is drawn once for each store object. nextKey_ starts again at 0 with every run, so
// without the run id the keys of two runs would be the same.
ServerStore::ServerStore(PasswordCost passwordCost) : cost_(passwordCost), runId_(PasswordHash::randomHex(8)) {}

// Time for account, room and ledger entries; the system clock is used as long as no clock has been
// set.
std::int64_t ServerStore::now() const
{
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

// With kind "round" and run id "ab12" the first key is "round:ab12:1" and the next "round:ab12:2".
// The counter moves on with every call, so a caller that wants to repeat a request must keep the
// key it got.
std::string ServerStore::newKey(std::string_view kind)
{
    return std::string(kind) + ":" + runId_ + ":" + std::to_string(++nextKey_);
}

// The key comes from the account id, as in "opening:5000", and AUTOINCREMENT does not give an id
// out twice, so an account has one opening request. Call it inside the transaction that inserts
// the account: on false the caller leaves without committing, and the account goes with its
// balances.
bool ServerStore::openBalances(std::int32_t id, std::int64_t money, std::int64_t roomCards)
{
    MoneyRequest r;
    r.key = "opening:" + std::to_string(id);
    r.reason = reason::kOpening;
    r.actor = id;
    r.time = now();
    if (money > 0) {
        r.postings.push_back(Posting{id, Asset::Coins, money, false});
    }
    if (roomCards > 0) {
        r.postings.push_back(Posting{id, Asset::RoomCards, roomCards, false});
    }
    // Amounts of zero or less add no posting. When neither amount is positive there is nothing to
    // send, and that counts as success.
    return r.postings.empty() || money_.apply(r).ok();
}

bool ServerStore::open(const std::string& path, const std::string& firstNotice, std::string& error)
{
    if (!db_.open(path, error)) {
        return false;
    }
    // The tables must be there before the steps below, which read and change them.
    if (!db_.exec(kSchema) || !money_.open()) {
        error = "the database tables cannot be made";
        return false;
    }
    money_.carryOverUnledgered(now());
    if (!addNameKeys()) {
        error = "the account names cannot be given their keys";
        return false;
    }
    // Account ids start at limits::kFirstUserId: lower ids stay free for the protocol's own use.
    Statement seq = db_.prepare("INSERT INTO sqlite_sequence (name, seq) SELECT 'accounts', ?1 WHERE NOT EXISTS "
                                "(SELECT 1 FROM sqlite_sequence WHERE name = 'accounts')");
    // sqlite_sequence holds the highest id given out, and the next row gets one more. If
    // kFirstUserId were 1000, the row would say 999 and the first account would get 1000. SQLite
    // makes this table along with the first AUTOINCREMENT table, so the schema has to run first. A
    // database that already has accounts has its row and keeps it.
    seq.bind(1, static_cast<std::int64_t>(limits::kFirstUserId - 1)).run();
    Statement aborted = db_.prepare("UPDATE private_rooms SET state = 'aborted', ended = ?1 "
                                    "WHERE state IN ('open', 'playing')");
    // A room still open or playing at this point belongs to a run that is over. This must come
    // before the deletes below, which look for 'aborted'; finished and dissolved rooms are not
    // touched.
    aborted.bind(1, now()).run();
    // Rooms that ended before any round was played hold nothing worth keeping: they are expired at each start.
    db_.exec("DELETE FROM private_room_seats WHERE room IN (SELECT id FROM private_rooms WHERE state = 'aborted' "
             "AND id NOT IN (SELECT room FROM round_records))");
    // The rooms go after their seats, since a seat row refers to its room and foreign keys are on.
    // A room with at least one round record stays, seats included.
    db_.exec("DELETE FROM private_rooms WHERE state = 'aborted' AND id NOT IN (SELECT room FROM round_records)");
    Statement count = db_.prepare("SELECT COUNT(*) FROM notices");
    // The first notice is written only into an empty table, so a restart does not add it again;
    // once all notices are deleted, the next start puts it back.
    if (count.step() && count.integer(0) == 0 && !firstNotice.empty()) {
        char added[32] = {};
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&t, &tm);
        // The text is 19 characters long and, with its terminator, fits the buffer. gmtime_r makes
        // it UTC.
        std::strftime(added, sizeof added, "%Y-%m-%d %H:%M:%S", &tm);
        Statement insert = db_.prepare("INSERT INTO notices (title, content, added) VALUES (?1, ?2, ?3)");
        insert.bind(1, std::string_view("系统公告")).bind(2, firstNotice).bind(3, std::string_view(added)).run();
    }
    return true;
}

std::optional<Account> ServerStore::accountById(std::int32_t id)
{
    Statement s = db_.prepare(
        "SELECT id, name, nick, male, guest_serial IS NOT NULL, money, bank, points, room_cards, wins, losses, "
        "draws, cuts, agent, head_image, lottery FROM accounts WHERE id = ?1");
    s.bind(1, static_cast<std::int64_t>(id));
    if (!s.step()) {
        return std::nullopt;
    }
    return readAccount(s);
}

bool ServerStore::addNameKeys()
{
    // A database of an earlier version has no key column: it gets one, and every name its key. Two old names with
    // one key (registered before keys existed) keep their accounts; the later one has no key and is found by its
    // name as typed.
    bool hasKey = false;
    // table_info gives one row for each column of the table, with the column's name in field 1.
    // The loop reads to the end, so no row is pending when ALTER TABLE runs.
    Statement columns = db_.prepare("PRAGMA table_info(accounts)");
    while (columns.step()) {
        hasKey = hasKey || columns.text(1) == "name_key";
    }
    if (!hasKey && !db_.exec("ALTER TABLE accounts ADD COLUMN name_key TEXT")) {
        return false;
    }
    // The rows are collected first, so that the updates below do not change the table while it is
    // being read. Ordering by id lets the oldest account win a shared key.
    std::vector<std::pair<std::int64_t, std::string>> missing;
    Statement rows = db_.prepare("SELECT id, name FROM accounts WHERE name_key IS NULL ORDER BY id");
    while (rows.step()) {
        missing.emplace_back(rows.integer(0), rows.text(1));
    }
    std::set<std::string> taken;
    Statement keys = db_.prepare("SELECT name_key FROM accounts WHERE name_key IS NOT NULL");
    while (keys.step()) {
        // Starting with the keys already in use makes the pass repeatable: it runs at every open
        // and looks only at accounts without a key.
        taken.insert(keys.text(0));
    }
    Database::Transaction tx(db_);
    for (const auto& [id, name] : missing) {
        const std::optional<std::string> key = TextCodec::nameKey(name);
        // With account 5 named "dup" and account 9 named "ｄｕｐ", 5 puts "dup" into the set and gets
        // the key; for 9 the insert reports a duplicate, and its key stays NULL. Such an account
        // is tried again at the next open.
        if (!key || key->empty() || !taken.insert(*key).second) {
            continue;
        }
        Statement set = db_.prepare("UPDATE accounts SET name_key = ?1 WHERE id = ?2");
        set.bind(1, *key).bind(2, id);
        if (!set.run()) {
            return false;
        }
    }
    // The index can be made only once the column exists and its keys are distinct, which `taken`
    // has seen to; accounts with a NULL key do not clash in it. From then on the database itself
    // refuses a second account with the same key.
    return tx.commit() && db_.exec("CREATE UNIQUE INDEX IF NOT EXISTS accounts_name_key ON accounts (name_key)");
}

std::optional<Account> ServerStore::accountByName(const std::string& name)
{
    // The name as typed first (in an old database two look-alike names may both exist), then by its key ("ｄｕｐ"
    // finds "dup").
    Statement exact = db_.prepare(
        "SELECT id, name, nick, male, guest_serial IS NOT NULL, money, bank, points, room_cards, wins, losses, "
        "draws, cuts, agent, head_image, lottery FROM accounts WHERE name = ?1");
    exact.bind(1, name);
    if (exact.step()) {
        return readAccount(exact);
    }
    // An account without a key can be found only by the exact search above. A name that yields no
    // key at all matches nothing further.
    const std::optional<std::string> key = TextCodec::nameKey(name);
    if (!key) {
        return std::nullopt;
    }
    Statement s = db_.prepare(
        "SELECT id, name, nick, male, guest_serial IS NOT NULL, money, bank, points, room_cards, wins, losses, "
        "draws, cuts, agent, head_image, lottery FROM accounts WHERE name_key = ?1");
    s.bind(1, *key);
    if (!s.step()) {
        return std::nullopt;
    }
    return readAccount(s);
}

std::optional<std::int32_t> ServerStore::guestAccountId(const std::string& serial)
{
    // An empty serial names nobody: guest() makes a new account for it each time. Unlike guest(),
    // this lookup leaves the password alone.
    if (serial.empty()) {
        return std::nullopt;
    }
    Statement find = db_.prepare("SELECT id FROM accounts WHERE guest_serial = ?1");
    find.bind(1, serialKey(serial));
    if (!find.step()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(find.integer(0));
}

std::vector<std::int32_t> ServerStore::accountIdsByNick(const std::string& nick, int limit)
{
    // Nick names are not unique. Ordering by id means that a limit keeps the oldest accounts.
    Statement s = db_.prepare("SELECT id FROM accounts WHERE nick = ?1 ORDER BY id LIMIT ?2");
    s.bind(1, nick).bind(2, static_cast<std::int64_t>(limit));
    std::vector<std::int32_t> out;
    while (s.step()) {
        out.push_back(static_cast<std::int32_t>(s.integer(0)));
    }
    return out;
}

PasswordVerifier ServerStore::newVerifier(const std::string& digest)
{
    return PasswordHash::make(digest, cost_);
}

std::string ServerStore::newGuestSecret()
{
    // Two hex characters stand for one byte, so half the digest length is asked for: a
    // 32-character digest would need 16 bytes. The secret then has the length of a client's digest
    // and goes through the same password path.
    return PasswordHash::randomHex(limits::kDigestHexBytes / 2);
}

ServerStore::Created ServerStore::createAccount(const std::string& name, const std::string& digest, std::int32_t agent,
                                                std::int64_t money, std::int64_t roomCards, std::int32_t& id)
{
    // Asked here as well as in the overload below, so that a taken name does not cost a slow
    // password hash.
    if (accountByName(name)) {
        return Created::NameTaken;
    }
    return createAccount(name, newVerifier(digest), agent, money, roomCards, id);
}

ServerStore::Created ServerStore::createAccount(const std::string& name, const PasswordVerifier& v, std::int32_t agent,
                                                std::int64_t money, std::int64_t roomCards, std::int32_t& id)
{
    // Finds the name as typed and by its key, so a look-alike of an existing name is taken too.
    // `id` is written only when the result is Ok.
    if (accountByName(name)) {
        return Created::NameTaken;
    }
    if (!usable(v)) {
        return Created::Failed;
    }
    const std::optional<std::string> key = TextCodec::nameKey(name);
    if (!key || key->empty()) {
        return Created::Failed;
    }
    // The account and its start balances in one transaction: its coins and cards come in through the ledger.
    Database::Transaction tx(db_);
    Statement s = db_.prepare("INSERT INTO accounts (name, pass_salt, pass_rounds, pass_hash, nick, agent, created, "
                              "name_key) VALUES (?1, ?2, ?3, ?4, ?1, ?5, ?6, ?7)");
    s.bind(1, name);
    bindVerifier(s, 2, v);
    // ?1 serves as both name and nick, and the verifier has filled ?2 to ?4.
    s.bind(5, static_cast<std::int64_t>(agent)).bind(6, now()).bind(7, *key);
    if (!s.run()) {
        // A failed insert does not say why. Looking the name up again tells a clash on the unique
        // name or key from any other failure.
        return accountByName(name) ? Created::NameTaken : Created::Failed;
    }
    // Read before openBalances(): the ledger rows written there are inserts too and would replace
    // the last insert id.
    const auto made = static_cast<std::int32_t>(db_.lastInsertId());
    if (!openBalances(made, money, roomCards) || !tx.commit()) {
        return Created::Failed;
    }
    id = made;
    return Created::Ok;
}

std::optional<std::pair<Account, std::string>> ServerStore::guest(const std::string& serial, std::int64_t money,
                                                                  std::int64_t roomCards)
{
    // Only the verifier is stored, so the returned pair is the one chance to hand the secret to
    // the client.
    const std::string secret = newGuestSecret();
    std::optional<Account> a = guest(serial, newVerifier(secret), money, roomCards);
    if (!a) {
        return std::nullopt;
    }
    return std::make_pair(*a, secret);
}

std::optional<Account> ServerStore::guest(const std::string& serial, const PasswordVerifier& v, std::int64_t money,
                                          std::int64_t roomCards)
{
    // A known serial only gets the new password, which ends the old one; `money` and `roomCards`
    // count for a new account alone. So a returning guest keeps its balances and is not paid the
    // start amounts again.
    if (!usable(v)) {
        return std::nullopt;
    }
    Database::Transaction tx(db_);
    // 0 means no account found; AUTOINCREMENT ids are above 0.
    std::int64_t id = 0;
    if (!serial.empty()) {
        Statement find = db_.prepare("SELECT id FROM accounts WHERE guest_serial = ?1");
        find.bind(1, serialKey(serial));
        if (find.step()) {
            id = find.integer(0);
        }
    }
    if (id != 0) {
        Statement update = db_.prepare("UPDATE accounts SET pass_salt = ?1, pass_rounds = ?2, pass_hash = ?3 "
                                       "WHERE id = ?4");
        bindVerifier(update, 1, v);
        update.bind(4, id);
        if (!update.run()) {
            return std::nullopt;
        }
    } else {
        // The name is made from the id, so it is inserted under a unique placeholder first.
        const std::string placeholder = "guest-" + newGuestSecret();
        Statement insert = db_.prepare("INSERT INTO accounts (name, pass_salt, pass_rounds, pass_hash, guest_serial, "
                                       "nick, created) VALUES (?1, ?2, ?3, ?4, ?5, ?1, ?6)");
        insert.bind(1, placeholder);
        bindVerifier(insert, 2, v);
        // The column needs a value even without a serial, because a NULL there would make this an
        // ordinary account. The placeholder is random and so also fits the UNIQUE rule.
        if (serial.empty()) {
            insert.bind(5, placeholder); // a guest without a serial is new every time
        } else {
            insert.bind(5, serialKey(serial));
        }
        insert.bind(6, now());
        if (!insert.run()) {
            return std::nullopt;
        }
        // As in createAccount(), the id is taken before the ledger adds rows of its own.
        id = db_.lastInsertId();
        const std::string name = "游客" + std::to_string(id);
        Statement rename = db_.prepare("UPDATE accounts SET name = ?1, nick = ?1, name_key = ?1 WHERE id = ?2");
        // Id 5000 gives "游客5000". NFKC leaves these characters and digits as they are and there is
        // nothing to trim, so the name serves as its own key. If someone has already registered
        // that name, the update fails, and the new account is given up with it.
        rename.bind(1, name).bind(2, id);
        if (!rename.run() || !openBalances(static_cast<std::int32_t>(id), money, roomCards)) {
            return std::nullopt;
        }
    }
    if (!tx.commit()) {
        return std::nullopt;
    }
    // Read back from the database, so that the result carries the final name and the balances the
    // ledger has just booked.
    return accountById(static_cast<std::int32_t>(id));
}

std::optional<PasswordVerifier> ServerStore::verifierOf(std::int32_t id)
{
    Statement s = db_.prepare("SELECT pass_salt, pass_rounds, pass_hash FROM accounts WHERE id = ?1");
    s.bind(1, static_cast<std::int64_t>(id));
    if (!s.step()) {
        return std::nullopt;
    }
    PasswordVerifier v;
    const std::int64_t rounds = s.integer(1);
    // The round count decides how the other two columns are read, the reverse of bindVerifier().
    if (rounds > 0) {
        v.legacySalt = s.blob(0);
        // The column holds 64 bits and the field is an int: a stored 3000000000 becomes 2147483647
        // instead of wrapping to a negative count.
        v.legacyIterations = static_cast<int>(rounds > INT32_MAX ? INT32_MAX : rounds);
        v.legacyHash = s.blob(2);
    } else {
        const std::vector<std::uint8_t> text = s.blob(2);
        v.encoded.assign(text.begin(), text.end());
    }
    return v;
}

bool ServerStore::replaceVerifier(std::int32_t id, const PasswordVerifier& old, const PasswordVerifier& made)
{
    if (!usable(made)) {
        return false;
    }
    Database::Transaction tx(db_);
    const std::optional<PasswordVerifier> current = verifierOf(id);
    // The new verifier may have been made on another thread while the account went on living. If
    // guest() has set a new secret in the meantime, writing `made` would bring the old password
    // back. Comparing and writing in one transaction rules that out.
    if (!current || !(*current == old)) {
        return false;
    }
    Statement s = db_.prepare("UPDATE accounts SET pass_salt = ?1, pass_rounds = ?2, pass_hash = ?3 WHERE id = ?4");
    bindVerifier(s, 1, made);
    s.bind(4, static_cast<std::int64_t>(id));
    return s.run() && tx.commit();
}

bool ServerStore::checkPassword(std::int32_t id, const std::string& digest)
{
    const std::optional<PasswordVerifier> v = verifierOf(id);
    // An unknown account gives false, just as a wrong password does.
    return v && PasswordHash::verify(digest, *v);
}

std::optional<std::int64_t> ServerStore::applyRound(std::int32_t id, const RoundOutcome& o, const std::string& key)
{
    Database::Transaction tx(db_);
    Statement s = db_.prepare("UPDATE accounts SET points = points + ?1, wins = wins + ?2, losses = losses + ?3, "
                              "draws = draws + ?4, cuts = cuts + ?5 WHERE id = ?6");
    s.bind(1, o.pointsDelta)
        .bind(2, o.win ? 1 : 0)
        .bind(3, o.loss ? 1 : 0)
        .bind(4, o.draw ? 1 : 0)
        .bind(5, o.cut ? 1 : 0)
        .bind(6, static_cast<std::int64_t>(id));
    if (!s.run()) {
        return std::nullopt;
    }
    std::int64_t changed = 0;
    // A round without coins sends no request: `key` stays unused and the result is 0, which is
    // still a success and not the empty value that stands for failure.
    if (o.moneyDelta != 0) {
        MoneyRequest r;
        r.key = key;
        r.reason = reason::kRound;
        r.actor = id;
        r.time = now();
        // A loser pays at most the coins there are: a balance never goes below zero.
        r.postings.push_back(Posting{id, Asset::Coins, o.moneyDelta, o.moneyDelta < 0});
        // With 30 coins and a delta of -50 the posting is allowed to take less, so -30 is applied
        // and returned. Callers should go by the returned amount, not by the delta they asked for.
        const MoneyResult result = money_.apply(r);
        // An overflow is let through so that the points and counts of the round are still saved;
        // any other refusal drops them as well.
        if (!result.ok() && result.outcome != MoneyOutcome::Overflow) {
            return std::nullopt;
        }
        changed = result.ok() ? result.applied.front() : 0; // a win past the largest balance is not paid
    }
    if (!tx.commit()) {
        return std::nullopt;
    }
    return changed;
}

std::int64_t ServerStore::spendRoomCards(std::int32_t id, std::int64_t count, const std::string& key)
{
    // The count is negated below, so a negative one would turn into a gift of cards.
    if (count <= 0) {
        return 0;
    }
    MoneyRequest r;
    r.key = key;
    r.reason = reason::kRoomCards;
    r.actor = id;
    r.time = now();
    r.postings.push_back(Posting{id, Asset::RoomCards, -count, true});
    const MoneyResult result = money_.apply(r);
    // With 2 cards held and 3 asked for, -2 is applied and 2 is returned. A refused request gives
    // 0, the same as nothing to take.
    return result.ok() ? -result.applied.front() : 0;
}

std::int64_t ServerStore::createPrivateRoom(std::uint32_t number, std::int32_t owner, int rounds, int gameSet, int cost)
{
    Statement s = db_.prepare("INSERT INTO private_rooms (number, owner, rounds, game_set, cost, state, created) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, 'open', ?6)");
    s.bind(1, static_cast<std::int64_t>(number))
        .bind(2, static_cast<std::int64_t>(owner))
        .bind(3, static_cast<std::int64_t>(rounds))
        .bind(4, static_cast<std::int64_t>(gameSet))
        .bind(5, static_cast<std::int64_t>(cost))
        .bind(6, now());
    // The result is the row id, which seats and round records refer to, not the room number, which
    // may occur more than once. Ids start above 0, so 0 can stand for failure.
    return s.run() ? db_.lastInsertId() : 0;
}

bool ServerStore::deleteUnplayedPrivateRoom(std::int64_t id)
{
    Database::Transaction tx(db_);
    // Counted in the same transaction as the deletes, so the answer still holds when they run.
    Statement played = db_.prepare("SELECT COUNT(*) FROM round_records WHERE room = ?1");
    played.bind(1, id);
    if (!played.step() || played.integer(0) != 0) {
        return false; // a room with rounds is history: it stays
    }
    Statement seats = db_.prepare("DELETE FROM private_room_seats WHERE room = ?1");
    Statement room = db_.prepare("DELETE FROM private_rooms WHERE id = ?1");
    // The order matters: && runs the seats' delete first, as the foreign key requires, and a
    // failure at any point skips the commit.
    return seats.bind(1, id).run() && room.bind(1, id).run() && tx.commit();
}

bool ServerStore::setPrivateRoomState(std::int64_t id, const char* state)
{
    // The end time is set for the three closing states and otherwise kept, so going from 'open' to
    // 'playing' leaves it NULL. The table does not check the spelling of `state`, and open() looks
    // for exact words, so a new state must be considered there too. `state` must not be null.
    Statement s = db_.prepare("UPDATE private_rooms SET state = ?1, ended = CASE WHEN ?1 IN ('finished', "
                              "'dissolved', 'aborted') THEN ?2 ELSE ended END WHERE id = ?3");
    s.bind(1, std::string_view(state)).bind(2, now()).bind(3, id);
    return s.run();
}

bool ServerStore::setPrivateSeat(std::int64_t room, int seat, std::int32_t user)
{
    // (room, seat) is the primary key, so a new user in a seat replaces the one before. The room
    // must already exist, or the foreign key refuses the row.
    Statement s = db_.prepare("INSERT OR REPLACE INTO private_room_seats (room, seat, user) VALUES (?1, ?2, ?3)");
    s.bind(1, room).bind(2, static_cast<std::int64_t>(seat)).bind(3, static_cast<std::int64_t>(user));
    return s.run();
}

bool ServerStore::addRoundRecord(std::int64_t room, int round, int winSeat, std::int32_t huType,
                                 const std::array<std::int64_t, 4>& scores)
{
    // Recording the same round again overwrites it. From its first record on, a room counts as
    // played: deleteUnplayedPrivateRoom() refuses it and the cleanup in open() keeps it.
    Statement s = db_.prepare("INSERT OR REPLACE INTO round_records (room, round, win_seat, hu_type, score0, score1, "
                              "score2, score3, ended) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    s.bind(1, room)
        .bind(2, static_cast<std::int64_t>(round))
        .bind(3, static_cast<std::int64_t>(winSeat))
        .bind(4, static_cast<std::int64_t>(huType))
        .bind(5, scores[0])
        .bind(6, scores[1])
        .bind(7, scores[2])
        .bind(8, scores[3])
        .bind(9, now());
    return s.run();
}

int ServerStore::roundRecordCount(std::int64_t room)
{
    Statement s = db_.prepare("SELECT COUNT(*) FROM round_records WHERE room = ?1");
    s.bind(1, room);
    // A room without rounds, an unknown room and a failed query all give 0.
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

std::vector<Notice> ServerStore::notices(int limit)
{
    Statement s = db_.prepare("SELECT title, content, added FROM notices ORDER BY id DESC LIMIT ?1");
    // SQLite reads a negative LIMIT as no limit, while 0 returns nothing. The order follows the
    // id, not the text in `added`.
    s.bind(1, static_cast<std::int64_t>(limit < 0 ? -1 : limit));
    std::vector<Notice> out;
    while (s.step()) {
        out.push_back(Notice{s.text(0), s.text(1), s.text(2)});
    }
    return out;
}

} // namespace velmora::server
