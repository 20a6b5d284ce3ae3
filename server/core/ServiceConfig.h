#pragma once
// ServiceConfig: the settings of the lobby's services on the reference server: the bank's transfer rules and its
// password attempts, the store's products and the payment stand-in, the gift shop, the rewards, the promotion share
// and the contests. Read from the same settings file and environment as the rest of ServerConfig (QMSettings); an
// invalid value takes its default with one warning that names the setting.
//
// Thread safety: a plain value.

#include "common/config/QMSettings.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::server {

struct ProductSettings
{
    std::string identifier;
    std::int64_t priceCents = 0;
    std::int64_t chips = 0;

    bool operator==(const ProductSettings&) const = default;
};

// One contest room: which kind, how many entrants make a contest (a multiple of 3: a table seats three entrants and
// one robot), its fee, its prizes and, for a timed contest, how often it starts.
struct ContestSettings
{
    enum class Kind
    {
        WhenFull, // rule bit 0x100000: starts as soon as the group is full
        Timed,    // rule bit 0x800000: starts at a fixed time with the entrants signed up
    };
    Kind kind = Kind::WhenFull;
    int group = 3;
    std::int64_t fee = 1000;
    std::int64_t prize[3] = {5000, 2000, 500};
    int prizeType[3] = {0, 0, 0}; // 0 = coins, 1 = lottery tickets
    int periodMinutes = 30;       // timed: starts at every multiple of this many minutes (UTC+8)

    bool operator==(const ContestSettings&) const = default;
};

struct ServiceConfig
{
    using Millis = std::chrono::milliseconds;

    // ---- Bank (the transfer rules behind handle codes 5 to 9; the transfer switch is LobbyConfig's) ----
    std::int64_t transferMinBank = 10000; // code 5: the sender's bank must hold at least this
    std::int64_t transferMin = 1000;      // code 6: the smallest transfer
    std::int64_t transferMultiple = 100;  // code 7: transfers are multiples of this
    int transferDaily = 10;               // code 9: transfers one account may make per day (UTC+8)
    int bankPasswordAttempts = 5;         // wrong bank passwords within the window ...
    Millis bankPasswordWindow{600000};    // ... that close the bank's password operations ...
    Millis bankPasswordLock{600000};      // ... for this long

    // ---- Store ----
    std::vector<ProductSettings> products; // the product list
    std::string merchantKey;               // signs the payment stand-in's answers (a secret: never logged)
    bool sandboxPayments = true;           // the payment stand-in takes payments

    // ---- Gift shop ----
    Millis exchangeRepeat{60000}; // the same exchange again within this is a repeat, not a second one
    std::string prizePictures;    // the folder of the prize pictures; empty = the generated resources

    // ---- Rewards ----
    int onlineRewardSeconds = 1800;        // online time that earns one online reward
    std::int64_t onlineRewardAmount = 500; // coins of one online reward
    int onlineRewardDaily = 5;             // online rewards per day
    std::int64_t rebatePerYuan = 500;      // coins of rebate per yuan recharged
    std::int64_t signInAmount = 1000;      // coins of the daily sign-in

    // ---- Promotion ----
    int promoterSharePercent = 10; // a promoter's share of what the players brought in pay

    // ---- Contests ----
    std::vector<ContestSettings> contests;
    int contestRounds = 2;           // rounds each table plays
    int contestRoomPort = 3040;      // the first contest room; the others follow (0 = free ports)
    Millis contestStartDelay{11000}; // from a full group to the tables (the client counts ten seconds down)

    static ServiceConfig fromSettings(const QM::QMSettings& settings);
    // The defaults with no waits and one room of each contest kind.
    static ServiceConfig forTests();
    static std::vector<ProductSettings> defaultProducts();
    static std::vector<ContestSettings> defaultContests();
    // "identifier,price,chips" entries separated by ";" (price in yuan with at most two decimals).
    static bool parseProducts(const std::string& text, std::vector<ProductSettings>& out);
    // "full|timed,group,fee,prize1,type1,prize2,type2,prize3,type3[,period minutes]" entries separated by ";"; the
    // setting "none" has no contest rooms.
    static bool parseContests(const std::string& text, std::vector<ContestSettings>& out);
};

namespace settings {
using Key = QM::QMSettings::Name;
inline constexpr Key kTransferMinBank{"bank_transfer_min_bank", "VELMORA_BANK_TRANSFER_MIN_BANK"};
inline constexpr Key kTransferMin{"bank_transfer_min", "VELMORA_BANK_TRANSFER_MIN"};
inline constexpr Key kTransferMultiple{"bank_transfer_multiple", "VELMORA_BANK_TRANSFER_MULTIPLE"};
inline constexpr Key kTransferDaily{"bank_transfer_daily", "VELMORA_BANK_TRANSFER_DAILY"};
inline constexpr Key kBankPasswordAttempts{"bank_password_attempts", "VELMORA_BANK_PASSWORD_ATTEMPTS"};
inline constexpr Key kBankPasswordWindow{"bank_password_window_ms", "VELMORA_BANK_PASSWORD_WINDOW_MS"};
inline constexpr Key kBankPasswordLock{"bank_password_lock_ms", "VELMORA_BANK_PASSWORD_LOCK_MS"};
inline constexpr Key kProducts{"products", "VELMORA_PRODUCTS"};
inline constexpr Key kMerchantKey{"pay_merchant_key", "VELMORA_PAY_MERCHANT_KEY"};
inline constexpr Key kSandboxPayments{"pay_sandbox", "VELMORA_PAY_SANDBOX"};
inline constexpr Key kExchangeRepeat{"exchange_repeat_ms", "VELMORA_EXCHANGE_REPEAT_MS"};
inline constexpr Key kPrizePictures{"prize_pictures", "VELMORA_PRIZE_PICTURES"};
inline constexpr Key kOnlineRewardSeconds{"online_reward_s", "VELMORA_ONLINE_REWARD_S"};
inline constexpr Key kOnlineRewardAmount{"online_reward_amount", "VELMORA_ONLINE_REWARD_AMOUNT"};
inline constexpr Key kOnlineRewardDaily{"online_reward_daily", "VELMORA_ONLINE_REWARD_DAILY"};
inline constexpr Key kRebatePerYuan{"rebate_per_yuan", "VELMORA_REBATE_PER_YUAN"};
inline constexpr Key kSignInAmount{"sign_in_amount", "VELMORA_SIGN_IN_AMOUNT"};
inline constexpr Key kPromoterShare{"promoter_share_percent", "VELMORA_PROMOTER_SHARE_PERCENT"};
inline constexpr Key kContests{"contests", "VELMORA_CONTESTS"};
inline constexpr Key kContestRounds{"contest_rounds", "VELMORA_CONTEST_ROUNDS"};
inline constexpr Key kContestRoomPort{"contest_room_port", "VELMORA_CONTEST_ROOM_PORT"};
inline constexpr Key kContestStartDelay{"contest_start_delay_ms", "VELMORA_CONTEST_START_DELAY_MS"};
} // namespace settings

} // namespace velmora::server
