#pragma once
// SqliteMoneyStore: MoneyStore on the servers' SQLite database. Balances are the accounts table's columns (money,
// bank, room_cards, lottery); the requests and the ledger are tables of their own:
//
//   money_requests (key PRIMARY KEY, reason, actor, created, note)
//   ledger         (id, request -> money_requests.key, account, asset, amount, balance, created)
//
// apply() opens "BEGIN IMMEDIATE" (the write lock first, so that two processes on one file never interleave a read
// and a write of the same balance) or, inside the caller's transaction, a savepoint. The database runs in WAL mode
// with full synchronisation (ServerStore::open), so a committed request survives a killed process.
//
// Thread safety: the servers' thread only. Lifetime: the Database outlives it.

#include "server/db/Database.h"
#include "server/db/MoneyStore.h"

namespace velmora::server {

class SqliteMoneyStore final : public MoneyStore
{
public:
    explicit SqliteMoneyStore(Database& db) : db_(db) {}

    // Makes the tables (and the lottery column of an older accounts table). The accounts table must exist.
    bool open();

    MoneyResult apply(const MoneyRequest& request) override;
    std::optional<Balances> balances(std::int32_t account) override;
    std::optional<StoredRequest> request(const std::string& key) override;
    std::vector<StoredRequest> requests(std::int32_t actor, std::string_view reason, std::int64_t since,
                                        int limit) override;
    std::int64_t countRequests(std::int32_t actor, std::string_view reason, std::int64_t since) override;
    std::int64_t ledgerSum(std::int32_t account, Asset asset, std::string_view reason) override;
    std::vector<LedgerRow> ledger(std::int64_t afterId, int limit) override;
    MoneyAudit audit() override;

    // Accounts of an earlier version hold balances without ledger rows: each gets an opening request that carries
    // its balances over, so that every balance is the sum of its rows. Returns the accounts carried over.
    int carryOverUnledgered(std::int64_t time);

private:
    Database& db_;
};

} // namespace velmora::server
