#pragma once
// SqliteLobbyStore: LobbyStore on the servers' SQLite database, beside the accounts and the ledger of ServerStore.
// Its tables: orders, sandbox_payments, prizes (seeded with the shop's prizes when empty), exchanges,
// bank_passwords, promoters (with the two identity-card photos as blobs), contest_runs, contest_entries,
// contest_places, online_time. Whether an order is credited is read from the ledger's requests, never kept twice.
//
// Thread safety: the servers' thread only. Lifetime: the ServerStore outlives it.

#include "server/db/LobbyStore.h"

namespace velmora::server {

class ServerStore;

class SqliteLobbyStore final : public LobbyStore
{
public:
    explicit SqliteLobbyStore(ServerStore& store) : store_(store) {}

    // Makes the tables and seeds the prizes; ServerStore::open first.
    bool open(std::int64_t time);

    bool addOrder(const Order& order) override;
    std::optional<Order> order(const std::string& id) override;
    std::vector<Order> orders(std::int32_t account, int offset, int limit) override;
    MoneyResult creditOrder(const Order& order, std::int64_t time,
                            const std::function<std::string(const Balances&)>& note) override;
    std::int64_t rechargedCents(std::int32_t account) override;
    bool sandboxPay(const SandboxPayment& payment) override;
    std::optional<SandboxPayment> sandboxPayment(const std::string& orderId) override;

    std::vector<Prize> prizes() override;
    std::optional<Prize> prize(std::int64_t id) override;
    ExchangeResult exchange(const Exchange& exchange, std::int64_t repeatSince) override;
    std::vector<Exchange> exchanges(std::int32_t account, int limit) override;

    std::optional<PasswordVerifier> bankVerifier(std::int32_t account) override;
    bool replaceBankVerifier(std::int32_t account, const PasswordVerifier& old, const PasswordVerifier& made) override;

    std::optional<Promoter> promoter(std::int32_t account) override;
    bool savePromoter(const Promoter& promoter, const std::vector<std::uint8_t>& front,
                      const std::vector<std::uint8_t>& back) override;
    bool setPromoterState(std::int32_t account, int checkState, const std::string& remark) override;
    std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> promoterPhotos(std::int32_t account) override;
    std::vector<Referral> referrals(std::int32_t promoter, int offset, int limit) override;
    std::vector<ReferralPayment> referralPayments(std::int32_t promoter, std::int32_t onlyAccount, int offset,
                                                  int limit) override;
    std::int64_t referralPaidCents(std::int32_t promoter) override;

    std::int64_t newContestRun(std::uint32_t contestId, std::uint32_t roomId, std::int64_t beginTime,
                               std::int64_t time) override;
    bool setContestRunState(std::int64_t run, const std::string& state) override;
    std::vector<ContestEntry> contestEntries(std::int64_t run) override;
    MoneyResult contestSignUp(std::int64_t run, std::int32_t account, std::int64_t fee, std::int64_t time) override;
    MoneyResult contestWithdraw(std::int64_t run, std::int32_t account, std::int64_t time) override;
    bool finishContest(std::int64_t run, const std::vector<ContestPlace>& places, std::int64_t time) override;
    int abortOpenContests(std::int64_t time) override;
    ContestStats contestStats(std::int32_t account) override;

    OnlineState onlineState(std::int32_t account, std::int64_t day) override;
    bool addOnlineSeconds(std::int32_t account, std::int64_t day, std::int64_t seconds) override;
    MoneyResult claimOnline(std::int32_t account, std::int64_t day, int claims, std::int64_t amount,
                            std::int64_t time) override;

    std::vector<PrivateRoomRecord> roomRecords(std::int32_t account, int limit) override;
    std::vector<RecordRound> roomRounds(std::int64_t room) override;
    std::vector<std::pair<std::string, std::int64_t>> richest(int limit) override;

private:
    ServerStore& store_;
};

} // namespace velmora::server
