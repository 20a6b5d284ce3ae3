#pragma once
// LobbyStore: what the lobby's services keep besides the accounts: store orders and the payment stand-in's own
// books, the gift shop's prizes and exchanges, the bank passwords, promoters and their applications, contests
// (runs, entries, results), the reward states, and the finished private rooms read back as records.
//
// Every call that moves money does it through MoneyStore in the same transaction as the state it changes (an
// order's credit and its state, an exchange's tickets and its row, a contest entry and its fee), so that a killed
// process leaves either both or neither. Like MoneyStore, the interface names no database: SqliteLobbyStore
// implements it on the servers' SQLite database.
//
// Texts are UTF-8. Times are seconds since 1970 (UTC).
//
// Thread safety: as the implementation's database connection (the servers' thread).

#include "server/core/PasswordHash.h"
#include "server/db/MoneyStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::server {

// ---- Store ----------------------------------------------------------------------------------------------------------

struct Product
{
    std::string identifier; // "Remark"
    std::int64_t priceCents = 0;
    std::int64_t chips = 0;
};

struct Order
{
    std::string id;
    std::int32_t account = 0;
    std::string identifier; // the product
    std::int64_t priceCents = 0;
    std::int64_t chips = 0;
    std::string payKind;  // "WeChatPay", "AliPay"
    std::string prepayId; // the payment stand-in's ticket for this order: whoever pays presents it
    std::string nonce;
    std::int64_t timestamp = 0;
    std::string sign;
    std::int64_t created = 0;
    bool credited = false; // its coins are in the account (filled by the store)
};

// What the payment stand-in has been paid.
struct SandboxPayment
{
    std::string prepayId;
    std::string orderId;
    std::int64_t cents = 0;
    std::int64_t time = 0;
};

// ---- Gift shop ------------------------------------------------------------------------------------------------------

struct Prize
{
    std::int64_t id = 0;
    std::string name;
    std::string info;
    std::string picture; // the picture's file name (the web server makes the address)
    std::int64_t stock = 0;
    std::int64_t cost = 0;
    std::uint32_t costType = 2; // 3 = coins, any other = lottery tickets
    std::string added;          // "YYYY-MM-DD HH:MM:SS"
};
inline constexpr std::uint32_t kPrizeCostCoins = 3;

struct Exchange
{
    std::string orderNo;
    std::int32_t account = 0;
    std::int64_t prizeId = 0;
    std::string prizeName;
    std::string recipient;
    std::string mobile;
    std::string address;
    std::string remark;
    std::string fingerprint; // of the request, for a repeat
    std::int64_t cost = 0;
    std::uint32_t costType = 2;
    std::int64_t time = 0;
    bool shipped = false;
};

enum class ExchangeOutcome
{
    Done,
    Repeated, // the same request again: nothing changed; `exchange` is the first one
    TooFew,   // not enough tickets (or coins)
    OutOfStock,
    NoPrize,
    Failed,
};

struct ExchangeResult
{
    ExchangeOutcome outcome = ExchangeOutcome::Failed;
    Exchange exchange;
    Balances after;
};

// ---- Promotion ------------------------------------------------------------------------------------------------------

struct Promoter
{
    std::int32_t account = 0;
    std::string trueName;
    std::string idCardNo;
    std::string phone;
    std::string address;
    std::string bankName;
    std::string bankNo;
    std::string remark;
    int checkState = 1; // 1 submitted, 2 approved, 3 refused
    std::int64_t applied = 0;
};

// One payment of a player a promoter brought in.
struct ReferralPayment
{
    std::string orderId;
    std::int32_t account = 0;
    std::string nick;
    std::int64_t cents = 0;
    std::int64_t time = 0;
};

struct Referral
{
    std::int32_t account = 0;
    std::string nick;
    std::int64_t joined = 0;
    std::int64_t paidCents = 0;
};

// ---- Contests -------------------------------------------------------------------------------------------------------

struct ContestRun
{
    std::int64_t id = 0;
    std::uint32_t contestId = 0;
    std::uint32_t roomId = 0;
    std::int64_t beginTime = 0; // timed contests: the start; 0 = when full
    std::string state;          // "signup", "playing", "finished", "aborted"
};

struct ContestEntry
{
    std::int32_t account = 0;
    std::int64_t fee = 0;
    bool active = true; // false once withdrawn or refunded
};

struct ContestPlace
{
    std::int32_t account = 0;
    int rank = 0; // 1 = the winner
    std::int64_t points = 0;
    std::int64_t prize = 0;
    Asset prizeAsset = Asset::Coins;
};

struct ContestStats
{
    int champion = 0; // contests won
    int bestRank = 0; // 0 = none played to the end
    int joined = 0;   // contests played to the end
};

// ---- Rewards --------------------------------------------------------------------------------------------------------

struct OnlineState
{
    std::int64_t day = 0;     // the UTC+8 day the counts belong to
    std::int64_t seconds = 0; // online seconds since the last claim (of that day)
    int claims = 0;           // claims made that day
};

// ---- Records --------------------------------------------------------------------------------------------------------

struct RecordSeat
{
    std::int32_t account = 0;
    std::string nick;
    std::int64_t points = 0; // the seat's total over the room's rounds
};

struct RecordRound
{
    int round = 0;
    int winSeat = 0;
    std::int32_t huType = 0;
    std::int64_t scores[4] = {};
    std::int64_t ended = 0;
};

struct PrivateRoomRecord
{
    std::int64_t id = 0;
    std::uint32_t number = 0;
    std::string state; // "finished" or "dissolved"
    std::int64_t ended = 0;
    std::vector<RecordSeat> seats; // in seat order
};

class LobbyStore
{
public:
    virtual ~LobbyStore() = default;

    // ---- Store ----
    virtual bool addOrder(const Order& order) = 0;
    virtual std::optional<Order> order(const std::string& id) = 0;
    // Newest first.
    virtual std::vector<Order> orders(std::int32_t account, int offset, int limit) = 0;
    // Credits a paid order's coins once (the request "order:<id>"); `note` makes, from the balances after it, the
    // answer kept for a repeat (in the same transaction).
    virtual MoneyResult creditOrder(const Order& order, std::int64_t time,
                                    const std::function<std::string(const Balances&)>& note) = 0;
    // Cents of the account's credited orders.
    virtual std::int64_t rechargedCents(std::int32_t account) = 0;
    // The payment stand-in's books: records a payment (false when the ticket is paid already or unknown).
    virtual bool sandboxPay(const SandboxPayment& payment) = 0;
    virtual std::optional<SandboxPayment> sandboxPayment(const std::string& orderId) = 0;

    // ---- Gift shop ----
    virtual std::vector<Prize> prizes() = 0;
    virtual std::optional<Prize> prize(std::int64_t id) = 0;
    // Takes the prize's cost and records the exchange in one transaction. An exchange with the fingerprint of one
    // made at `repeatSince` or later is the same request again.
    virtual ExchangeResult exchange(const Exchange& exchange, std::int64_t repeatSince) = 0;
    // Newest first.
    virtual std::vector<Exchange> exchanges(std::int32_t account, int limit) = 0;

    // ---- Bank passwords ----
    // The bank password's verifier; until one is set, the account's login verifier. Nothing for a guest (no bank).
    virtual std::optional<PasswordVerifier> bankVerifier(std::int32_t account) = 0;
    // Stores `made` when the current verifier is still `old`.
    virtual bool replaceBankVerifier(std::int32_t account, const PasswordVerifier& old,
                                     const PasswordVerifier& made) = 0;

    // ---- Promotion ----
    virtual std::optional<Promoter> promoter(std::int32_t account) = 0;
    // Stores the application with its two photos (picture bytes).
    virtual bool savePromoter(const Promoter& promoter, const std::vector<std::uint8_t>& front,
                              const std::vector<std::uint8_t>& back) = 0;
    virtual bool setPromoterState(std::int32_t account, int checkState, const std::string& remark) = 0;
    // The stored photos of an application (front, back), for its review.
    virtual std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> promoterPhotos(std::int32_t account) = 0;
    virtual std::vector<Referral> referrals(std::int32_t promoter, int offset, int limit) = 0;
    virtual std::vector<ReferralPayment> referralPayments(std::int32_t promoter, std::int32_t onlyAccount, int offset,
                                                          int limit) = 0;
    virtual std::int64_t referralPaidCents(std::int32_t promoter) = 0;

    // ---- Contests ----
    virtual std::int64_t newContestRun(std::uint32_t contestId, std::uint32_t roomId, std::int64_t beginTime,
                                       std::int64_t time) = 0;
    virtual bool setContestRunState(std::int64_t run, const std::string& state) = 0;
    virtual std::vector<ContestEntry> contestEntries(std::int64_t run) = 0;
    // Takes the fee and enters the account (request "contest:<run>:<account>:fee").
    virtual MoneyResult contestSignUp(std::int64_t run, std::int32_t account, std::int64_t fee, std::int64_t time) = 0;
    // Gives the fee back and takes the entry out (request "contest:<run>:<account>:refund").
    virtual MoneyResult contestWithdraw(std::int64_t run, std::int32_t account, std::int64_t time) = 0;
    // Pays the prizes, records the places and ends the run, in one transaction.
    virtual bool finishContest(std::int64_t run, const std::vector<ContestPlace>& places, std::int64_t time) = 0;
    // Ends every run that is not finished (a run the server was killed in): every active entry's fee is given back.
    // Returns the entries refunded.
    virtual int abortOpenContests(std::int64_t time) = 0;
    virtual ContestStats contestStats(std::int32_t account) = 0;

    // ---- Rewards ----
    virtual OnlineState onlineState(std::int32_t account, std::int64_t day) = 0;
    virtual bool addOnlineSeconds(std::int32_t account, std::int64_t day, std::int64_t seconds) = 0;
    // Pays the day's claim number `claims + 1` (request "online:<account>:<day>:<n>") and starts the count again.
    virtual MoneyResult claimOnline(std::int32_t account, std::int64_t day, int claims, std::int64_t amount,
                                    std::int64_t time) = 0;

    // ---- Records ----
    // The finished and dissolved private rooms the account sat in, newest first.
    virtual std::vector<PrivateRoomRecord> roomRecords(std::int32_t account, int limit) = 0;
    virtual std::vector<RecordRound> roomRounds(std::int64_t room) = 0;
    // Richest first.
    virtual std::vector<std::pair<std::string, std::int64_t>> richest(int limit) = 0;
};

} // namespace velmora::server
