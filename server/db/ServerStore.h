#pragma once
// ServerStore: what the servers keep in SQLite. Accounts (name, password verifier, guest serial, nick name, gender,
// money, bank money, points, room cards, lottery tickets, game counts), private rooms with their seats and round
// records, and the notices of the web API. Texts are stored in UTF-8; every statement binds its values.
//
// Balances change only through money() (MoneyStore: one transaction with a ledger row per change): a new account's
// start balances are its opening request, a round's coins and a private room's cards are requests of their own.
//
// Passwords: the client's digest is never stored; an Argon2id verifier is (PasswordHash.h), in the columns that hold
// the PBKDF2 verifiers of earlier versions (a salt, a round count of 0, the encoded text), so an old database opens
// as it is and its verifiers are replaced one by one as their accounts log in (replaceVerifier). The servers make
// and check verifiers on the PasswordWorker and hand them in made (the calls taking a verifier); the calls taking a
// digest make it here, on the calling thread (tests and tools).
//
// Thread safety: the servers' thread only. Distinct objects: safe.

#include "server/core/PasswordHash.h"
#include "server/db/Database.h"
#include "server/db/SqliteMoneyStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::server {

struct Account
{
    std::int32_t id = 0;
    std::string name; // UTF-8
    std::string nick; // UTF-8
    bool male = true;
    bool guest = false;
    std::int64_t money = 0;
    std::int64_t bank = 0;
    std::int64_t points = 0;
    std::int64_t roomCards = 0;
    std::int64_t lottery = 0;
    std::uint32_t wins = 0;
    std::uint32_t losses = 0;
    std::uint32_t draws = 0;
    std::uint32_t cuts = 0;
    std::int32_t agent = 0;
    std::string headImage; // a picture address; empty = the default head
};

struct Notice
{
    std::string title;
    std::string content;
    std::string added; // "YYYY-MM-DD HH:MM:SS"
};

// The result of one round for one account.
struct RoundOutcome
{
    std::int64_t moneyDelta = 0;
    std::int64_t pointsDelta = 0;
    bool win = false;
    bool loss = false;
    bool draw = false;
    bool cut = false;
};

class ServerStore
{
public:
    enum class Created
    {
        Ok,
        NameTaken,
        Failed,
    };

    explicit ServerStore(PasswordCost passwordCost);

    // Opens the database and makes the tables. Private rooms left open by an earlier run are marked aborted.
    bool open(const std::string& path, const std::string& firstNotice, std::string& error);

    std::optional<Account> accountById(std::int32_t id);
    // By the name's key (TextCodec::nameKey: NFKC, trimmed), so that look-alike names are one name; the name as
    // typed is what the account shows.
    std::optional<Account> accountByName(const std::string& name);
    // The guest account of a serial, if there is one.
    std::optional<std::int32_t> guestAccountId(const std::string& serial);
    // The ids of the accounts with this nick name (at most `limit`).
    std::vector<std::int32_t> accountIdsByNick(const std::string& nick, int limit);

    // A new account whose password is the one `verifier` was made of. `id` receives its id.
    Created createAccount(const std::string& name, const PasswordVerifier& verifier, std::int32_t agent,
                          std::int64_t money, std::int64_t roomCards, std::int32_t& id);
    // The same with the digest as its password.
    Created createAccount(const std::string& name, const std::string& digest, std::int32_t agent, std::int64_t money,
                          std::int64_t roomCards, std::int32_t& id);
    // The account of a guest serial: made when the serial is new (or empty); its password becomes `secret`, whose
    // verifier is `verifier` (a new random secret every time: the client logs in with it).
    std::optional<Account> guest(const std::string& serial, const PasswordVerifier& verifier, std::int64_t money,
                                 std::int64_t roomCards);
    // The same with a new secret made here (returned with the account).
    std::optional<std::pair<Account, std::string>> guest(const std::string& serial, std::int64_t money,
                                                         std::int64_t roomCards);
    // The stored verifier of an account.
    std::optional<PasswordVerifier> verifierOf(std::int32_t id);
    bool checkPassword(std::int32_t id, const std::string& digest);
    // Replaces the account's verifier by `made` when it is still `old` (a verifier upgraded after a login); false
    // when it has changed meanwhile or the write failed.
    bool replaceVerifier(std::int32_t id, const PasswordVerifier& old, const PasswordVerifier& made);

    // A new random guest secret (a digest text), from the system's random source.
    std::string newGuestSecret();
    const PasswordCost& passwordCost() const { return cost_; }

    // A round's result for one account, in one transaction: its points and counts, and its coins as the request
    // `key` (a loss takes at most the coins the account has). Returns the coins changed, or nothing when it failed.
    std::optional<std::int64_t> applyRound(std::int32_t id, const RoundOutcome& outcome, const std::string& key);
    // Takes up to `count` room cards (never below zero) as the request `key`; returns the cards taken.
    std::int64_t spendRoomCards(std::int32_t id, std::int64_t count, const std::string& key);

    // Private rooms.
    std::int64_t createPrivateRoom(std::uint32_t number, std::int32_t owner, int rounds, int gameSet, int cost);
    bool setPrivateRoomState(std::int64_t id, const char* state);
    // Deletes a private room (and its seats) in which no round was played; false, and nothing deleted, otherwise.
    bool deleteUnplayedPrivateRoom(std::int64_t id);
    bool setPrivateSeat(std::int64_t room, int seat, std::int32_t user);
    bool addRoundRecord(std::int64_t room, int round, int winSeat, std::int32_t huType,
                        const std::array<std::int64_t, 4>& scores);
    int roundRecordCount(std::int64_t room);

    // Notices, newest first; `limit` < 0 = all.
    std::vector<Notice> notices(int limit);

    Database& database() { return db_; }
    MoneyStore& money() { return money_; }

    // A key for a request the server makes itself (a round's coins, a bank operation): unique across runs, as it
    // starts with a random run id.
    std::string newKey(std::string_view kind);
    // The servers' clock in seconds since 1970 (UTC); the manual clock of tests replaces it.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    std::int64_t now() const;

private:
    PasswordVerifier newVerifier(const std::string& digest);
    // The opening request of a new account: its start balances.
    bool openBalances(std::int32_t id, std::int64_t money, std::int64_t roomCards);
    bool addNameKeys();

    Database db_;
    SqliteMoneyStore money_{db_};
    PasswordCost cost_;
    std::function<std::int64_t()> clock_;
    std::string runId_;
    std::uint64_t nextKey_ = 0;
};

} // namespace velmora::server
