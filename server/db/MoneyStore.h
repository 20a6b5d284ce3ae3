#pragma once
// MoneyStore: the one way the servers change what a player owns: coins in hand, coins in the bank, room cards and
// lottery tickets. Every change is one request, applied in one database transaction that writes the new balances,
// one ledger row per posting (who, what, how much, the balance after) and the request itself (its key, why, who
// asked, and a note kept for answering it again). The servers answer a request only after apply() has returned, that
// is after its transaction has committed.
//
// Rules apply() keeps, whatever its caller sends:
//   - amounts are checked before anything is written: zero, INT64_MIN and unknown assets are invalid;
//   - no balance goes below zero (a posting with upToBalance takes at most what is there) or above INT64_MAX;
//   - a request whose key is already stored changes nothing and answers Repeated with the first request's note, so a
//     request that reaches the server twice (a reconnect, a double tap, a replayed order) takes effect once;
//   - a refused request leaves no trace: no balance, no ledger row, no stored key.
//
// apply() may run inside a transaction the caller has opened on the same database (a round's points beside its
// coins); it then commits with the caller's transaction.
//
// This interface names no database: the SQLite implementation is SqliteMoneyStore; another engine implements the
// same calls with the same rules.
//
// Thread safety: as the implementation's database connection (the servers' thread).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

enum class Asset : std::uint8_t
{
    Coins = 0,     // coins in hand ("money")
    Bank = 1,      // coins in the bank
    RoomCards = 2, // room cards
    Lottery = 3,   // lottery tickets
};
inline constexpr std::size_t kAssetCount = 4;
const char* assetName(Asset asset);

struct Balances
{
    std::int64_t coins = 0;
    std::int64_t bank = 0;
    std::int64_t roomCards = 0;
    std::int64_t lottery = 0;

    std::int64_t of(Asset asset) const;
    bool operator==(const Balances&) const = default;
};

// Why money moved: the reason of a request. The ones that bring value in from outside the players' accounts or take
// it out are marked; the others move it between accounts (or between a player's hand and bank) and sum to zero.
namespace reason {
inline constexpr std::string_view kOpening = "opening";              // in: a new account's start balances
inline constexpr std::string_view kDeposit = "deposit";              // hand -> bank
inline constexpr std::string_view kWithdrawal = "withdrawal";        // bank -> hand
inline constexpr std::string_view kTransfer = "transfer";            // bank -> another player's bank
inline constexpr std::string_view kOrder = "order";                  // in: a paid order's coins
inline constexpr std::string_view kExchange = "exchange";            // out: tickets (or coins) for a prize
inline constexpr std::string_view kContestFee = "contest_fee";       // out: a contest's entry fee
inline constexpr std::string_view kContestRefund = "contest_refund"; // in: an entry fee given back
inline constexpr std::string_view kContestPrize = "contest_prize";   // in: a contest prize
inline constexpr std::string_view kRound = "round";                  // in or out: the coins of an ordinary round
inline constexpr std::string_view kRoomCards = "room_cards";         // out: a private room's cards
inline constexpr std::string_view kOnlineReward = "online_reward";   // in
inline constexpr std::string_view kRebate = "rebate";                // in: the recharge rebate
inline constexpr std::string_view kSignIn = "sign_in";               // in: the daily sign-in
} // namespace reason

struct Posting
{
    std::int32_t account = 0;
    Asset asset = Asset::Coins;
    std::int64_t amount = 0; // the signed change
    // A debit that takes at most what is there (the coins a round's loser has, the room cards a room costs): the
    // change made is reported in MoneyResult::applied.
    bool upToBalance = false;
};

struct MoneyRequest
{
    std::string key;         // unique name of the request this change answers; at most kMaxKeyBytes
    std::string_view reason; // one of reason::
    std::int32_t actor = 0;  // the account that asked; 0 = the server itself
    std::int64_t time = 0;   // seconds since 1970 (UTC), as the servers' clock says
    std::vector<Posting> postings;
    std::string note; // kept with the request (the answer for a repeat, details the lists show); at most kMaxNoteBytes
};

enum class MoneyOutcome
{
    Applied,      // committed
    Repeated,     // the key was there: nothing changed; `note` is the first request's
    Insufficient, // a balance would go below zero (`refused` names the posting)
    Overflow,     // a balance would pass INT64_MAX
    NoAccount,    // a posting names no account
    Invalid,      // an amount of 0 or INT64_MIN, no postings, a key or note out of bounds
    Failed,       // the database failed; nothing changed
};
const char* outcomeName(MoneyOutcome outcome);

struct MoneyResult
{
    MoneyOutcome outcome = MoneyOutcome::Failed;
    std::vector<std::int64_t> applied; // Applied: the change made by each posting, in order
    std::vector<Balances> after;       // Applied: the balances of each posting's account after the request
    std::string note;                  // Repeated: the stored note
    std::size_t refused = 0;           // Insufficient, Overflow, NoAccount: the posting

    bool ok() const { return outcome == MoneyOutcome::Applied; }
};

struct StoredRequest
{
    std::string key;
    std::string reason;
    std::int32_t actor = 0;
    std::int64_t time = 0;
    std::string note;
};

struct LedgerRow
{
    std::int64_t id = 0;
    std::string request;
    std::string reason;
    std::int32_t account = 0;
    Asset asset = Asset::Coins;
    std::int64_t amount = 0;
    std::int64_t balance = 0; // after the row
    std::int64_t time = 0;
};

// What an audit finds: the sums the fault tests compare.
struct MoneyAudit
{
    // Accounts whose balance of some asset is not the sum of its ledger rows.
    std::vector<std::int32_t> mismatched;
    // Per asset: the sum of every account's balance, and of every ledger row.
    std::int64_t balanceTotal[kAssetCount] = {};
    std::int64_t ledgerTotal[kAssetCount] = {};
    // Per reason and asset, the sum of its ledger rows (in reason order of first appearance).
    struct ReasonTotal
    {
        std::string reason;
        std::int64_t total[kAssetCount] = {};
        std::int64_t rows = 0;
    };
    std::vector<ReasonTotal> byReason;
    std::int64_t requests = 0;
    std::int64_t rows = 0;
    // Requests without a ledger row and ledger rows without a request (both must be none).
    std::int64_t emptyRequests = 0;
    std::int64_t orphanRows = 0;

    std::int64_t reasonTotal(std::string_view reason, Asset asset) const;
};

class MoneyStore
{
public:
    static constexpr std::size_t kMaxKeyBytes = 200;
    static constexpr std::size_t kMaxNoteBytes = 16 * 1024;
    static constexpr std::size_t kMaxPostings = 64;

    virtual ~MoneyStore() = default;

    virtual MoneyResult apply(const MoneyRequest& request) = 0;

    virtual std::optional<Balances> balances(std::int32_t account) = 0;
    virtual std::optional<StoredRequest> request(const std::string& key) = 0;
    // Requests of `actor` with `reason` made at `since` or later, newest first (at most `limit`, < 0 = all).
    virtual std::vector<StoredRequest> requests(std::int32_t actor, std::string_view reason, std::int64_t since,
                                                int limit) = 0;
    virtual std::int64_t countRequests(std::int32_t actor, std::string_view reason, std::int64_t since) = 0;
    // The sum of `account`'s ledger rows of `asset` with `reason`.
    virtual std::int64_t ledgerSum(std::int32_t account, Asset asset, std::string_view reason) = 0;
    // Ledger rows with an id above `afterId`, oldest first (at most `limit`).
    virtual std::vector<LedgerRow> ledger(std::int64_t afterId, int limit) = 0;
    virtual MoneyAudit audit() = 0;
};

} // namespace velmora::server
