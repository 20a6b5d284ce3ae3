// The money fault test: drivers move money through every door the servers have (bank deposits, withdrawals and
// transfers on the platform connection; store orders, deliveries and gift exchanges on the web API; contest sign-ups
// and withdrawals in a contest room) as fast as they can, while the test kills the velmora-server process with
// SIGKILL at random moments and starts it again on the same database, over and over. Afterwards the database is
// audited against what the drivers saw:
//   - every balance is the sum of its ledger rows, and every row belongs to a stored request;
//   - the sum of the balances is the starting sum plus what the ledger says came in from outside (orders, refunds,
//     prizes) minus what went out (fees, exchanges); the moves between players and between hand and bank sum to 0;
//   - every ledger request matches one request a driver sent (answered, or in flight when the server died), and
//     none that was refused;
//   - every request answered as done is in the ledger, once.
// The length comes from VELMORA_FAULT_SECONDS (default 30); the figures are printed at the end.

#include "common/config/QMSettings.h"
#include "common/util/MD5_CTX.h"
#include "platform/QMPlatformMessages.h"
#include "room/QMBankMessages.h"
#include "room/QMContestMessages.h"
#include "room/QMRoomMessages.h"
#include "server/core/PasswordHash.h"
#include "server/db/ServerStore.h"
#include "server/net/CheckCode.h"
#include "tests/server/support/ServerTestClient.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef VELMORA_SERVER_PROGRAM
#error "VELMORA_SERVER_PROGRAM names the velmora-server binary"
#endif

namespace velmora::server::test {
namespace {

namespace B = QM::BankMsg;
namespace C = QM::ContestMsg;
using Clock = std::chrono::steady_clock;

// Bank driver w takes the accounts w, w + 4, w + 8, so each of the twelve has exactly one bank
// driver. The web drivers pick from all twelve and use the logins the bank drivers make.
constexpr int kBankAccounts = 12;   // deposits, withdrawals, transfers, orders, exchanges
// These accounts never deposit, order or exchange, so the drivers give them no reason for ledger
// rows other than contest fees and refunds.
constexpr int kContestAccounts = 4; // sign-ups and withdrawals
constexpr int kBankWorkers = 4;
constexpr int kWebWorkers = 2;
constexpr std::int64_t kInitialMoney = 1000000;
// With prize 1 at 1000 tickets this pays for five exchanges per account. After that an exchange is
// expected to be refused, which the audit accepts as long as no ledger row appears.
constexpr std::int64_t kSeedTickets = 5000;
constexpr std::int64_t kContestFee = 100;

// ---- The server process ----------------------------------------------------------------------------------------

struct Ports
{
    // All three are 0 until the first successful start, and change with each one because the
    // server is told to bind port 0.
    int platform = 0;
    int web = 0;
    int contest = 0;
};

// The program: the build's, or VELMORA_FAULT_SERVER (a copy, for a long run while the build goes on).
const char* program()
{
    // A variable set to the empty text counts as unset.
    const char* other = std::getenv("VELMORA_FAULT_SERVER");
    return other != nullptr && *other != '\0' ? other : VELMORA_SERVER_PROGRAM;
}

// Owns at most one child process. Only the test's thread calls start and kill, so pid_ has no
// lock; the drivers read the ports from their own threads, and those are behind the mutex. Call
// kill before another start, or the old child's pid is overwritten and nobody reaps it.
class ServerProcess
{
public:
    explicit ServerProcess(std::string folder) : folder_(std::move(folder)) {}
    // An ASSERT that leaves the test early still ends up here, so no server outlives the test.
    ~ServerProcess() { kill(SIGKILL); }

    // Forks, replaces the child with the server program, then polls for the ports file for about
    // 10 seconds (2000 tries, 5 ms apart). On false a child may still be running; pid_ keeps it,
    // and the next kill or the destructor ends it.
    bool start()
    {
        const std::string portsFile = folder_ + "/ports.json";
        // The previous run's file must go first. Otherwise the loop below would read it at once
        // and hand out the ports of a process that is already dead.
        std::remove(portsFile.c_str());
        // If the fork fails, pid_ is -1: no child runs, the polling below runs out, and kill has
        // nothing to do.
        pid_ = ::fork();
        if (pid_ == 0) {
            // Appending keeps the output of all runs in one log, so its end belongs to the latest
            // run.
            const int log = ::open((folder_ + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) {
                ::dup2(log, 2);
                ::dup2(log, 1);
            }
            // Set in the child only, so the test's own environment stays as it was. The limits are
            // raised far above what the drivers reach, because they all come from one address,
            // send without pause and log in again after each kill; a throttled driver would test
            // nothing.
            std::map<std::string, std::string> env = {
                {"VELMORA_SETTINGS", folder_ + "/settings.json"},
                {"HOME", folder_},
                {"XDG_DATA_HOME", folder_},
                {"VELMORA_INITIAL_MONEY", std::to_string(kInitialMoney)},
                {"VELMORA_PASSWORD_PASSES", "1"},
                {"VELMORA_PASSWORD_MEMORY_KIB", "8"},
                {"VELMORA_MESSAGES_PER_MINUTE", "100000000"},
                {"VELMORA_LINKS_PER_ADDRESS", "100000"},
                {"VELMORA_WEB_LINKS_PER_ADDRESS", "100000"},
                {"VELMORA_LOGIN_BACKOFF_AFTER", "1000000"},
                {"VELMORA_LOGIN_LOCKOUT_AFTER", "1000000"},
                {"VELMORA_ADDRESS_LOGIN_LOCKOUT_AFTER", "1000000"},
                {"VELMORA_BANK_TRANSFER_MIN_BANK", "0"},
                {"VELMORA_BANK_TRANSFER_MIN", "1"},
                {"VELMORA_BANK_TRANSFER_MULTIPLE", "1"},
                {"VELMORA_BANK_TRANSFER_DAILY", "1000000"},
                {"VELMORA_BANK_PASSWORD_ATTEMPTS", "1000"},
                {"VELMORA_EXCHANGE_REPEAT_MS", "3600000"},
                // One timed contest far off, whose group never fills: its entries come and go all test long.
                {"VELMORA_CONTESTS", "timed,255," + std::to_string(kContestFee) + ",0,0,0,0,0,0,1440"},
            };
            // The last argument 1 overwrites, so these values win over the same variables
            // inherited from the shell.
            for (const auto& [k, v] : env) {
                ::setenv(k.c_str(), v.c_str(), 1);
            }
            // Every start gets the same file: what a killed server committed is what the next one
            // must carry on from.
            const std::string db = folder_ + "/server.sqlite3";
            // Port 0 lets the system choose free ports, so a restart cannot fail on a port that is
            // still taken. The pointers into db and portsFile stay valid until execv replaces the
            // process.
            const char* argv[] = {program(),
                                  "--port",
                                  "0",
                                  "--room-port",
                                  "0",
                                  "--private-port",
                                  "0",
                                  "--web-port",
                                  "0",
                                  "--db",
                                  db.c_str(),
                                  "--ports-file",
                                  portsFile.c_str(),
                                  nullptr};
            ::execv(program(), const_cast<char**>(argv));
            ::_exit(127);
        }
        // The ports file appears once every port is bound.
        for (int i = 0; i < 2000; ++i) {
            // The file is opened anew on each pass. A missing or half-written one does not parse
            // to an object and is simply tried again.
            std::ifstream f(portsFile);
            std::stringstream text;
            text << f.rdbuf();
            rapidjson::Document d;
            d.Parse(text.str().c_str());
            // The one contest in VELMORA_CONTESTS should give one contest room; the contest driver
            // needs exactly that port.
            if (d.IsObject() && d.HasMember("platform") && d["contest_rooms"].IsArray() &&
                d["contest_rooms"].Size() == 1) {
                // Ports are replaced as a whole under the lock, so a driver never sees the
                // platform port of one run with the web port of another.
                std::lock_guard<std::mutex> lock(mutex_);
                ports_ = Ports{d["platform"].GetInt(), d["web"].GetInt(), d["contest_rooms"][0].GetInt()};
                ++generation_;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Returns only after the child has been reaped. This is what lets the caller open the
    // database, or start the next server on it, without the old process still writing.
    void kill(int signal)
    {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            ::waitpid(pid_, nullptr, 0);
            // Makes a second call do nothing. Without it the destructor could signal a pid that
            // the system has given to another process.
            pid_ = -1;
        }
    }

    // Returns a copy that may be out of date by the time it is used. A driver that connects to a
    // dead port fails and asks again on its next round.
    Ports ports() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ports_;
    }
    int generation() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return generation_;
    }
    std::string database() const { return folder_ + "/server.sqlite3"; }
    // The end of the server's log, for a failure's message.
    std::string logTail() const
    {
        // Reads the whole log and keeps the last 3000 bytes: of 10000 bytes, those from offset
        // 7000 on.
        std::ifstream f(folder_ + "/server.log");
        std::stringstream all;
        all << f.rdbuf();
        const std::string text = all.str();
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    mutable std::mutex mutex_;
    Ports ports_;
    int generation_ = 0;
};

// ---- What the drivers sent and heard ----------------------------------------------------------------------------

enum class Kind
{
    // The order of these values matters: the report at the end of the test uses them as indices
    // into kindNames, from Deposit at 0 to Withdraw at 6.
    Deposit,
    Withdrawal,
    Transfer,
    Delivery, // GetOrder of a paid order
    Exchange,
    SignUp,
    Withdraw, // a contest withdrawal
};

// Decides what the audit demands of a request. Done must be in the ledger, Refused and NotSent
// must not, and Nothing may be either, since the server can die before or after its commit.
enum class Heard
{
    Nothing, // in flight when the connection died
    Done,
    Refused,
    // Only the web driver sets this. The other drivers write to the journal only once they hold an
    // open link.
    NotSent, // no connection could be made: the request never left
};

// One request as the audit will look for it. Bank requests are found by kind, account, other and
// amount, deliveries and exchanges by id, and contest requests are only counted per account.
struct Sent
{
    Kind kind;
    std::int32_t account = 0;
    std::int32_t other = 0; // a transfer's target
    std::int64_t amount = 0;
    std::string id;       // an order's id, an exchange's remark
    std::string answerId; // an exchange's order number
    // Starting as Nothing means a driver that loses its connection has no more to do: the entry
    // already says so.
    Heard heard = Heard::Nothing;
};

// Shared by all drivers. Entries are never removed, so the index from add stays valid, whereas a
// pointer would not survive the vector growing.
class Journal
{
public:
    // Call this before sending. If the server took the request and the entry came later or not at
    // all, the audit would report a ledger row that nobody asked for.
    std::size_t add(Sent s)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(std::move(s));
        return sent_.size() - 1;
    }
    // Replaces the answer id as well, with an empty text unless one is given.
    void heard(std::size_t i, Heard h, std::string answerId = {})
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_[i].heard = h;
        sent_[i].answerId = std::move(answerId);
    }
    // Returns a copy, complete only once the drivers have been joined.
    std::vector<Sent> all() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
};

struct AccountInfo
{
    std::string name;
    std::int32_t id = 0;
};

// The web session tokens of the current logins.
class Tokens
{
public:
    // Called after each login, so a token from before a restart is replaced when the account's
    // bank driver logs in again.
    void set(std::int32_t id, std::string token)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tokens_[id] = std::move(token);
    }
    // Empty while the account has not logged in yet; the web driver waits in that case.
    std::string of(std::int32_t id) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = tokens_.find(id);
        return it == tokens_.end() ? std::string() : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, std::string> tokens_;
};

// The fields not set here stay zero. All accounts send the same machine texts and differ in their
// name only.
QM::MSG_GP_S_LoginByName loginRequest(const std::string& name, const std::string& digest)
{
    QM::MSG_GP_S_LoginByName r{};
    r.uVersion = 4;
    QM::setRecordText(r.szName, name);
    QM::setRecordText(r.szClientToken, QM::QMSettings::kDefaultClientToken);
    QM::setRecordText(r.szMD5Pass, digest);
    QM::setRecordText(r.szMachineCode, "123456789");
    QM::setRecordText(r.szCPUID, "123456789");
    QM::setRecordText(r.szHardID, "1234567");
    QM::setRecordText(r.szIDCardNo, "*");
    QM::setRecordText(r.szMobileVCode, "*");
    r.iClientFixed = QM::QMSettings::kDefaultClientFixed;
    r.iUserID = -1;
    return r;
}

// Null when the handshake did not complete, which during a restart is the usual case. The rule
// must fit the port: Platform for the platform, Room for a contest room.
std::unique_ptr<ServerTestClient> connect(int port, CheckRule rule)
{
    auto c = std::make_unique<ServerTestClient>(port, rule, QM::QMSettings::kDefaultHandshakeKey,
                                                QM::QMSettings::kDefaultCheckDivisor);
    return c->handshaken() ? std::move(c) : nullptr;
}

// Logs in on the platform; the web token goes to `tokens`. Null when the server is not there.
std::unique_ptr<ServerTestClient> login(const ServerProcess& server, const AccountInfo& a, Tokens& tokens)
{
    auto c = connect(server.ports().platform, CheckRule::Platform);
    if (!c) {
        return nullptr;
    }
    // A new connection must log in before it can bank. The request is message 100/1 and its answer
    // 100/5.
    c->sendRecord(100, 1, loginRequest(a.name, digestOf("secret")));
    const std::optional<Message> m = c->waitFor(100, 5, std::chrono::milliseconds(3000));
    // The size is checked before the body is read as a login result, so a short answer counts as a
    // failed login.
    if (!m || m->handleCode() != 1 || m->body.size() != sizeof(QM::MSG_GP_R_LoginResult)) {
        return nullptr;
    }
    const auto r = m->as<QM::MSG_GP_R_LoginResult>();
    // This is the only source of web sessions: the web drivers never log in themselves and use
    // what the bank drivers leave here.
    tokens.set(a.id, QM::recordText(r.szWebSession));
    return c;
}

// Counters for the printed report only; the audit works from the journal. They are atomic because
// all drivers add to them.
struct Figures
{
    std::atomic<long> sent{0};
    std::atomic<long> answered{0};
    // Counts attempts, including each account's first connection and those that failed because the
    // server was down.
    std::atomic<long> reconnects{0};
};

// ---- The drivers -------------------------------------------------------------------------------------------------

void bankDriver(const ServerProcess& server, std::vector<AccountInfo> mine, std::vector<AccountInfo> everyone,
                Tokens& tokens, Journal& journal, Figures& figures, std::atomic<bool>& stop, std::uint32_t seed)
{
    // A fixed seed per driver repeats the same sequence of random numbers in each run; the timing
    // against the kills still differs.
    std::mt19937 rng(seed);
    // One open link per account, kept across rounds and used by this thread alone, so an answer
    // cannot be taken by another driver.
    std::map<std::int32_t, std::unique_ptr<ServerTestClient>> links;
    // The nth amount lies between 16n + 1 and 16n + 16: the first in 17 to 32, the second in 33 to
    // 48. The ranges never overlap, so no amount repeats for an account whatever the random part
    // is.
    std::map<std::int32_t, std::int64_t> counter; // unique amounts per account
    // The flag is read once per round, so a driver may finish a wait of up to 3 seconds before it
    // stops.
    while (!stop) {
        const AccountInfo& a = mine[rng() % mine.size()];
        // A reference to the map's slot: assigning or resetting it below changes what the next
        // round finds for this account.
        auto& link = links[a.id];
        if (!link || !link->isOpen()) {
            link = login(server, a, tokens);
            figures.reconnects++;
            if (!link) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the server is restarting
                continue;
            }
        }
        // Each amount is this account's own: the audit finds a request by its account, kind and amount.
        const std::int64_t amount = ++counter[a.id] * 16 + static_cast<std::int64_t>(rng() % 16) + 1;
        // 0 is a deposit, 1 a withdrawal and 2 a transfer.
        const int pick = static_cast<int>(rng() % 3);
        Sent s;
        s.account = a.id;
        s.amount = amount;
        std::uint32_t assistant = B::kAssOperate;
        std::uint32_t ok = B::kOperateOk;
        if (pick < 2) {
            QM::BankOperateRequest r{};
            r.operation = pick == 0 ? B::kDeposit : B::kWithdraw;
            r.userId = a.id;
            r.amount = amount;
            // Only the withdrawal carries the bank password; the deposit goes without.
            if (pick == 1) {
                QM::setRecordText(r.md5Pass, digestOf("secret"));
            }
            s.kind = pick == 0 ? Kind::Deposit : Kind::Withdrawal;
            // Journalled before it is sent, so a kill at any point afterwards leaves an entry the
            // audit can match.
            const std::size_t i = journal.add(s);
            figures.sent++;
            link->sendRecord(B::kMainBank, assistant, r);
            const std::optional<Message> m = link->waitFor(B::kMainBank, assistant, std::chrono::milliseconds(3000));
            if (!m) {
                // Drop the link even if it is still open. A late answer would otherwise be taken
                // for the answer to the account's next request. The journal entry stays Nothing.
                link.reset();
                continue;
            }
            figures.answered++;
            // Any other code counts as a refusal, and the audit then fails if the ledger has the
            // request after all.
            journal.heard(i, m->handleCode() == ok ? Heard::Done : Heard::Refused);
            continue;
        }
        const AccountInfo& to = everyone[rng() % everyone.size()];
        // A transfer to oneself is skipped. Its amount is lost to the counter, which is harmless:
        // amounts must be unique, not without gaps.
        if (to.id == a.id) {
            continue;
        }
        QM::BankTransferRequest r{};
        r.userId = a.id;
        r.targetUserId = to.id;
        r.amount = amount;
        r.byUserId = 1;
        QM::setRecordText(r.md5Pass, digestOf("secret"));
        s.kind = Kind::Transfer;
        // The target is part of the key by which the audit finds a transfer.
        s.other = to.id;
        const std::size_t i = journal.add(s);
        figures.sent++;
        link->sendRecord(B::kMainBank, B::kAssTransfer, r);
        const std::optional<Message> m = link->waitFor(B::kMainBank, B::kAssTransfer, std::chrono::milliseconds(3000));
        if (!m) {
            link.reset();
            continue;
        }
        figures.answered++;
        journal.heard(i, m->handleCode() == B::kTransferOk ? Heard::Done : Heard::Refused);
    }
}

// The answer; nothing when none came. `connected` says whether the request reached a server at all.
std::optional<rapidjson::Document> webCall(const ServerProcess& server, const std::string& method,
                                           const std::string& target, const std::string& body, const std::string& token,
                                           bool* connected = nullptr)
{
    // A new client for each call, with the port read afresh, follows the server to its new port
    // after a restart.
    httplib::Client c("127.0.0.1", server.ports().web);
    c.set_connection_timeout(1, 0);
    c.set_read_timeout(3, 0);
    httplib::Headers headers;
    if (!token.empty()) {
        headers.emplace("X-Velmora-Session", token);
    }
    const httplib::Result r = method == "GET"
                                  ? c.Get(target.c_str(), headers)
                                  : c.Post(target.c_str(), headers, body, "application/x-www-form-urlencoded");
    // Only a failure to connect proves that the request never left. After a timeout or a broken
    // read the server may have done the work, so those count as connected and the entry must stay
    // open to both outcomes.
    if (connected != nullptr) {
        *connected = r || r.error() != httplib::Error::Connection;
    }
    // A status other than 200 is treated like no answer at all, not like a refusal, so the audit
    // allows either outcome.
    if (!r || r->status != 200) {
        return std::nullopt;
    }
    rapidjson::Document d;
    d.Parse(r->body.c_str());
    if (!d.IsObject()) {
        return std::nullopt;
    }
    return d;
}

// Each round either buys coins in three calls (book, pay, ask for delivery) or exchanges tickets
// for a gift. Both web drivers use all the bank accounts, so one account can be busy here, in the
// other web driver and at the bank at the same time.
void webDriver(const ServerProcess& server, std::vector<AccountInfo> mine, Tokens& tokens, Journal& journal,
               Figures& figures, std::atomic<bool>& stop, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    // Together with the seed this makes each exchange's mark unique over both drivers: the driver
    // with seed 200 sends r200-1, r200-2 and so on, the other r201-1.
    long remark = 0;
    while (!stop) {
        const AccountInfo& a = mine[rng() % mine.size()];
        const std::string token = tokens.of(a.id);
        if (token.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (rng() % 2 == 0) {
            // Buy: book, pay the stand-in, then ask for the delivery (sometimes twice).
            const auto order = webCall(server, "GET",
                                       "/public/xmlhttpuser.aspx?type=AddOrder&userName=" + a.name +
                                           "&payMoney=6.00&typeInfoLog=WeChatPay",
                                       "", token);
            if (!order || !(*order)["rs"].IsInt() || (*order)["rs"].GetInt() != 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Booking is not journalled, since coins are expected in the ledger only once the
                // delivery has been asked for.
                continue;
            }
            const std::string id = (*order)["OrderID"].GetString();
            const std::string prepay = (*order)["prepayid"].GetString();
            // The 6.00 booked above is paid as 600. If this call gives no answer, the order is
            // left for good, and the audit then fails if a row for it turns up.
            if (!webCall(server, "POST", "/sandbox/pay", "orderid=" + id + "&prepayid=" + prepay + "&amount=600", "")) {
                continue;
            }
            // About one order in four is asked for twice. The second request must not pay again:
            // the audit wants one row per order however many asks there were.
            const int asks = rng() % 4 == 0 ? 2 : 1;
            for (int k = 0; k < asks; ++k) {
                Sent s;
                s.kind = Kind::Delivery;
                s.account = a.id;
                s.id = id;
                // Each ask has its own entry under the same order id, since one may be answered
                // and the other lost.
                const std::size_t i = journal.add(s);
                figures.sent++;
                bool connected = true;
                const auto got = webCall(server, "GET", "/public/xmlhttpuser.aspx?type=GetOrder&OrderID=" + id, "",
                                         token, &connected);
                if (!got) {
                    // Nothing reached a server, so the entry is closed as NotSent and the count
                    // taken back. If it did connect, the entry stays Nothing.
                    if (!connected) {
                        journal.heard(i, Heard::NotSent);
                        figures.sent--;
                    }
                    break;
                }
                figures.answered++;
                const bool done = (*got)["rs"].IsInt() && (*got)["rs"].GetInt() == 1;
                journal.heard(i, done ? Heard::Done : Heard::Refused);
            }
            continue;
        }
        // Exchange prize 1 (1000 tickets), sometimes the same request twice.
        const std::string mark = "r" + std::to_string(seed) + "-" + std::to_string(++remark);
        // About one exchange in four is sent twice with the same mark. Both answers must then name
        // the same order.
        const int asks = rng() % 4 == 0 ? 2 : 1;
        for (int k = 0; k < asks; ++k) {
            Sent s;
            s.kind = Kind::Exchange;
            s.account = a.id;
            s.id = mark;
            const std::size_t i = journal.add(s);
            figures.sent++;
            bool connected = true;
            const auto got = webCall(server, "POST", "/public/prizedata.ashx?",
                                     "action=ExchangeGift&userid=" + std::to_string(a.id) +
                                         "&awardid=1&address=x&name=y&mobile=13812345678&remark=" + mark,
                                     token, &connected);
            if (!got) {
                if (!connected) {
                    journal.heard(i, Heard::NotSent);
                    figures.sent--;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the server is restarting
                }
                // No second try after a lost answer: the next round starts with a new mark.
                break;
            }
            figures.answered++;
            // The order number is read only from an answer that says done. It is the link between
            // this request and its ledger key.
            const bool done = (*got)["status"].IsInt() && (*got)["status"].GetInt() == 1;
            journal.heard(i, done ? Heard::Done : Heard::Refused,
                          done ? std::string((*got)["content"][0]["OrderNo"].GetString()) : std::string());
        }
    }
}

// Signs up and withdraws at random on a room connection of its own. It does not track whether the
// account is signed up, so refusals are normal here, and the audit compares counts per account
// instead of single requests.
void contestDriver(const ServerProcess& server, std::vector<AccountInfo> mine, Journal& journal, Figures& figures,
                   std::atomic<bool>& stop, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::map<std::int32_t, std::unique_ptr<ServerTestClient>> links;
    while (!stop) {
        const AccountInfo& a = mine[rng() % mine.size()];
        auto& link = links[a.id];
        if (!link || !link->isOpen()) {
            figures.reconnects++;
            link = connect(server.ports().contest, CheckRule::Room);
            if (link) {
                QM::MSG_GR_S_RoomLogon r{};
                r.uNameID = 10100104;
                r.dwUserID = a.id;
                QM::setRecordText(r.szMD5Pass, digestOf("secret"));
                link->sendRecord(100, 5, r);
                // The logon is message 100/5, answered with 100/4. Without that answer the link is
                // dropped and a new one tried after a short pause.
                const std::optional<Message> ok = link->waitFor(100, 4, std::chrono::milliseconds(3000));
                if (!ok) {
                    link.reset();
                }
            }
            if (!link) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
        }
        // Drawn without regard to the last answer, so a sign-up may follow a sign-up.
        const bool signUp = rng() % 2 == 0;
        QM::ContestApply r{};
        r.userId = a.id;
        r.action = signUp ? C::kSignUp : C::kWithdraw;
        Sent s;
        s.kind = signUp ? Kind::SignUp : Kind::Withdraw;
        s.account = a.id;
        const std::size_t i = journal.add(s);
        figures.sent++;
        link->sendRecord(102, 24, r);
        const std::optional<Message> m = link->waitFor(103, 24, std::chrono::milliseconds(3000));
        // The result code is read from the start of the body, so an answer of another size is not
        // interpreted; the entry stays Nothing.
        if (!m || m->body.size() != 8) {
            link.reset();
            continue;
        }
        figures.answered++;
        // The code arrives as an unsigned number and is made signed to compare with the constants.
        const auto code = static_cast<std::int32_t>(QM::tagNetMessageHead::readU32(m->body.data()));
        // Success has a different code for each action; any other code counts as a refusal.
        journal.heard(i, code == (signUp ? C::kSignedUp : C::kWithdrawn) ? Heard::Done : Heard::Refused);
    }
}

// ---- The audit -----------------------------------------------------------------------------------------------------

int seconds()
{
    // Unset, zero, negative or non-numeric values all give 30, because atoi turns text without a
    // leading number into 0.
    const char* text = std::getenv("VELMORA_FAULT_SECONDS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 30;
}

// Runs in four steps: register the accounts, stop the server to add tickets and take the starting
// sums, run the drivers while killing and restarting, then stop everything and audit. The test
// opens the database itself only while no server is running.
TEST(MoneyFault, KilledServersNeverLoseOrDoubleMoney)
{
    velmora::test::TempDir dir;
    std::ofstream(dir.path() + "/settings.json") << "{}";
    // Declared after dir and so destroyed before it: the server is gone before its folder is.
    ServerProcess server(dir.path());
    ASSERT_TRUE(server.start()) << "the server did not start";

    // The accounts, registered like a client registers.
    std::vector<AccountInfo> bankAccounts;
    std::vector<AccountInfo> contestAccounts;
    for (int i = 0; i < kBankAccounts + kContestAccounts; ++i) {
        auto c = connect(server.ports().platform, CheckRule::Platform);
        ASSERT_TRUE(c);
        QM::tagMSG_GP_SR_Register r{};
        r.bRegisterFlag = 1;
        r.bRegisterKind = QM::kRegisterAccount;
        const std::string name = "fault" + std::to_string(i);
        QM::setRecordText(r.szName, name);
        QM::setRecordText(r.szMD5Pass, digestOf("secret"));
        c->sendRecord(99, 0, r);
        ASSERT_EQ(c->waitFor(99, 0)->handleCode(), 1u);
        c->sendRecord(100, 1, loginRequest(name, digestOf("secret")));
        const std::optional<Message> m = c->waitFor(100, 5);
        ASSERT_TRUE(m && m->handleCode() == 1);
        // The id comes from the login answer. The first twelve accounts go to the bank list, the
        // last four to the contest list.
        AccountInfo a{name, m->as<QM::MSG_GP_R_LoginResult>().userId};
        (i < kBankAccounts ? bankAccounts : contestAccounts).push_back(a);
    }
    // A request to stop, not a SIGKILL, and a wait until the process has ended, so that the store
    // below has the database to itself.
    server.kill(SIGTERM);

    // Tickets for the gift shop, and the starting sums.
    MoneyAudit start;
    {
        // The inner block closes this store before the server starts on the same file again.
        ServerStore store{PasswordCost{1, 8 * 1024}};
        std::string error;
        ASSERT_TRUE(store.open(server.database(), "", error)) << error;
        for (const AccountInfo& a : bankAccounts) {
            MoneyRequest r;
            // One key per account keeps the seeds apart. The reason kOpening makes the audit skip
            // them when it matches ledger requests against the journal.
            r.key = "seed:" + std::to_string(a.id);
            r.reason = reason::kOpening;
            r.postings = {{a.id, Asset::Lottery, kSeedTickets, false}};
            ASSERT_TRUE(store.money().apply(r).ok());
        }
        // Taken after the tickets are added, so they are part of the starting sum and not
        // something that came in later.
        start = store.money().audit();
    }

    ASSERT_TRUE(server.start());
    Tokens tokens;
    Journal journal;
    Figures figures;
    // The tokens, journal, figures and this flag are handed to the threads by reference and must
    // live until the joins below.
    std::atomic<bool> stop{false};
    // Do not put an ASSERT between here and the joins: it would return from the test, and
    // destroying a thread that is still joinable ends the whole program.
    std::vector<std::thread> drivers;
    for (int w = 0; w < kBankWorkers; ++w) {
        std::vector<AccountInfo> mine;
        // Steps of four share out the accounts: driver 1 gets accounts 1, 5 and 9. Two bank
        // drivers on one account would each count amounts from 1 and could send the same one
        // twice.
        for (std::size_t i = static_cast<std::size_t>(w); i < bankAccounts.size(); i += kBankWorkers) {
            mine.push_back(bankAccounts[i]);
        }
        // The account lists are copied into the thread; what goes through std::ref is shared.
        drivers.emplace_back(bankDriver, std::cref(server), mine, bankAccounts, std::ref(tokens), std::ref(journal),
                             std::ref(figures), std::ref(stop), 100u + static_cast<std::uint32_t>(w));
    }
    for (int w = 0; w < kWebWorkers; ++w) {
        drivers.emplace_back(webDriver, std::cref(server), bankAccounts, std::ref(tokens), std::ref(journal),
                             std::ref(figures), std::ref(stop), 200u + static_cast<std::uint32_t>(w));
    }
    drivers.emplace_back(contestDriver, std::cref(server), contestAccounts, std::ref(journal), std::ref(figures),
                         std::ref(stop), 300u);

    // The killer: SIGKILL at a random moment, then the same database again.
    std::mt19937 rng(7);
    int kills = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds());
    // A failed restart ends the loop but is reported only after the drivers have been joined.
    bool restarted = true;
    while (restarted && Clock::now() < end) {
        // A server lives 150 to 1049 ms after its ports are known: time for the drivers to log in
        // again, and short enough for many kills in a run.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + rng() % 900));
        server.kill(SIGKILL);
        ++kills;
        // The drivers are not told. They notice the broken link and read the new ports themselves.
        restarted = server.start();
    }
    // Gives the drivers a moment on the last server, which stays up until they have stopped, so
    // the run does not end on a kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (std::thread& t : drivers) {
        t.join();
    }
    server.kill(SIGTERM);
    // Checked only now because leaving the test earlier would have left threads running.
    ASSERT_TRUE(restarted) << "restart " << kills << " failed; the server's log ends:\n" << server.logTail();

    // Opened after the last server has ended, so the audit reads a database that no longer
    // changes.
    ServerStore store{PasswordCost{1, 8 * 1024}};
    std::string error;
    ASSERT_TRUE(store.open(server.database(), "", error)) << error;
    const MoneyAudit end_ = store.money().audit();
    // The maps below hold pointers into this vector, so it must not be changed from here on.
    const std::vector<Sent> sent = journal.all();

    // 1. Every balance is its ledger; every row has its request.
    EXPECT_TRUE(end_.mismatched.empty()) << end_.mismatched.size() << " accounts do not match their ledger";
    EXPECT_EQ(end_.emptyRequests, 0);
    EXPECT_EQ(end_.orphanRows, 0);

    // 2. The sums: start + what came in - what went out; the moves inside sum to nothing.
    const auto total = [&](std::string_view why, Asset asset) {
        // The difference leaves only what moved since the starting audit. It keeps its sign: money
        // that left the accounts is negative.
        return end_.reasonTotal(why, asset) - start.reasonTotal(why, asset);
    };
    // A deposit of 20 is -20 in hand and +20 in the bank, so each of these reasons must sum to 0
    // over both.
    for (const std::string_view inside : {reason::kDeposit, reason::kWithdrawal, reason::kTransfer}) {
        EXPECT_EQ(total(inside, Asset::Coins) + total(inside, Asset::Bank), 0) << inside;
    }
    const std::int64_t coinsIn = total(reason::kOrder, Asset::Coins) + total(reason::kContestRefund, Asset::Coins);
    // These totals are already negative, which is why coinsOut is added below and not subtracted:
    // ten fees of 100 give -1000.
    const std::int64_t coinsOut = total(reason::kContestFee, Asset::Coins) + total(reason::kExchange, Asset::Coins);
    EXPECT_EQ(end_.balanceTotal[0] + end_.balanceTotal[1],
              start.balanceTotal[0] + start.balanceTotal[1] + coinsIn + coinsOut)
        << "coins in hand and in the bank";
    // The exchange total is negative too. No other reason may change the tickets.
    EXPECT_EQ(end_.balanceTotal[3], start.balanceTotal[3] + total(reason::kExchange, Asset::Lottery)) << "tickets";
    // No driver touches room cards, so any change is an error.
    EXPECT_EQ(end_.balanceTotal[2], start.balanceTotal[2]) << "room cards";

    // 3. and 4. Each ledger request against what the drivers sent and heard.
    std::map<std::string, std::vector<LedgerRow>> byRequest;
    // All rows of one request come together under its key; a transfer, for instance, has one for
    // the sender and one for the receiver.
    for (const LedgerRow& row : store.money().ledger(0, -1)) {
        byRequest[row.request].push_back(row);
    }
    // The key is unique because amounts never repeat within an account. If they did, a later
    // request would replace an earlier one here and the audit would report false failures.
    std::map<std::tuple<int, std::int32_t, std::int32_t, std::int64_t>, const Sent*> bankSent;
    std::map<std::string, std::vector<const Sent*>> deliveries;
    std::map<std::string, std::vector<const Sent*>> exchanges; // by remark
    std::map<std::int32_t, std::array<long, 4>> contest;       // sign-ups sent, done; withdrawals sent, done
    for (const Sent& s : sent) {
        switch (s.kind) {
        case Kind::Deposit:
        case Kind::Withdrawal:
        case Kind::Transfer:
            bankSent[{static_cast<int>(s.kind), s.account, s.other, s.amount}] = &s;
            break;
        case Kind::Delivery:
            deliveries[s.id].push_back(&s);
            break;
        case Kind::Exchange:
            exchanges[s.id].push_back(&s);
            break;
        // Every sign-up counts as sent, answered or not; only those answered done count in the
        // second figure.
        case Kind::SignUp:
            contest[s.account][0]++;
            contest[s.account][1] += s.heard == Heard::Done ? 1 : 0;
            break;
        case Kind::Withdraw:
            contest[s.account][2]++;
            contest[s.account][3] += s.heard == Heard::Done ? 1 : 0;
            break;
        }
    }
    // Each sent request can be inserted once. A second ledger request that fits the same entry
    // fails to insert and is reported, which is how a doubled bank request is caught.
    std::set<const Sent*> matched;
    std::map<std::int32_t, std::array<long, 2>> contestRows; // fees, refunds
    std::set<std::string> exchangeOrders;
    long unmatched = 0;
    for (const auto& [key, rows] : byRequest) {
        // A list exists only because a row was put in it, so there is a first one; its reason
        // stands for the whole request.
        const std::string why = rows.front().reason;
        const auto posting = [&rows](Asset asset) {
            for (const LedgerRow& r : rows) {
                if (r.asset == asset) {
                    return r;
                }
            }
            return LedgerRow{};
        };
        if (why == reason::kOpening || why == reason::kRebate) {
            continue; // the accounts' start, before the drivers
        }
        if (why == reason::kDeposit || why == reason::kWithdrawal) {
            // The bank row gives both the account and the amount. Its sign differs between deposit
            // and withdrawal, while the journal holds positive amounts, hence the abs.
            const LedgerRow bank = posting(Asset::Bank);
            const Kind kind = why == reason::kDeposit ? Kind::Deposit : Kind::Withdrawal;
            const auto it = bankSent.find({static_cast<int>(kind), bank.account, 0, std::abs(bank.amount)});
            // An entry with no answer is accepted: the server may have committed it and died
            // before replying.
            if (it == bankSent.end() || it->second->heard == Heard::Refused || it->second->heard == Heard::NotSent ||
                !matched.insert(it->second).second) {
                ++unmatched;
                ADD_FAILURE() << "a " << why << " nobody asked for: " << key;
            }
        } else if (why == reason::kTransfer) {
            std::int32_t from = 0;
            std::int32_t to = 0;
            std::int64_t amount = 0;
            // The negative row names the sender and the positive one the receiver: -40 on A and
            // +40 on B is a transfer of 40 from A to B.
            for (const LedgerRow& r : rows) {
                (r.amount < 0 ? from : to) = r.account;
                amount = std::abs(r.amount);
            }
            const auto it = bankSent.find({static_cast<int>(Kind::Transfer), from, to, amount});
            if (it == bankSent.end() || it->second->heard == Heard::Refused || it->second->heard == Heard::NotSent ||
                !matched.insert(it->second).second) {
                ++unmatched;
                ADD_FAILURE() << "a transfer nobody asked for: " << key;
            }
        } else if (why == reason::kOrder) {
            const std::string id = key.substr(std::string("order:").size());
            const auto it = deliveries.find(id);
            // One ask that was done or went unanswered is enough, even if another ask for the same
            // order was refused.
            const bool asked =
                it != deliveries.end() && std::any_of(it->second.begin(), it->second.end(), [](const Sent* s) {
                    return s->heard == Heard::Done || s->heard == Heard::Nothing;
                });
            if (!asked) {
                ++unmatched;
                ADD_FAILURE() << "a delivery nobody asked for: " << key;
            }
            // One row per order, even when the delivery was asked for twice, and the full amount:
            // 60000 coins for the 6.00 paid.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows.front().amount, 60000);
        } else if (why == reason::kExchange) {
            // The ledger key holds the order number, which a driver knows only if it got the
            // answer. An exchange therefore cannot be matched here one by one; the count further
            // down limits those without an answer.
            exchangeOrders.insert(key.substr(std::string("exchange:").size()));
        } else if (why == reason::kContestFee) {
            contestRows[rows.front().account][0]++;
        } else if (why == reason::kContestRefund) {
            contestRows[rows.front().account][1]++;
            // A refund gives back one fee: the one of the same run, account and sign-up.
            std::string fee = key;
            // The two keys differ in this part only: a key x:refund:y belongs to the fee x:fee:y.
            // The 8 is the length of ":refund:".
            fee.replace(fee.find(":refund:"), 8, ":fee:");
            EXPECT_TRUE(byRequest.count(fee) == 1) << "a refund without its fee: " << key;
        } else {
            // A new reason for moving money needs a branch of its own above, or it fails the test
            // here.
            ++unmatched;
            ADD_FAILURE() << "a request of an unexpected kind: " << key << " (" << why << ")";
        }
    }
    // Every answered done request is in the ledger.
    long bankDone = 0;
    long missing = 0;
    for (const Sent& s : sent) {
        // Only requests answered as done must be there. This pass relies on matched and
        // exchangeOrders, so it has to come after the loop over the ledger.
        if (s.heard != Heard::Done) {
            continue;
        }
        switch (s.kind) {
        case Kind::Deposit:
        case Kind::Withdrawal:
        case Kind::Transfer:
            ++bankDone;
            if (matched.count(&s) == 0) {
                ++missing;
                ADD_FAILURE() << "an answered bank request is not in the ledger";
            }
            break;
        case Kind::Delivery:
            // Two asks for one order both lead to the same key, so both may be answered done with
            // a single row.
            if (byRequest.count("order:" + s.id) == 0) {
                ++missing;
                ADD_FAILURE() << "an answered delivery is not in the ledger: " << s.id;
            }
            break;
        case Kind::Exchange:
            if (exchangeOrders.count(s.answerId) == 0) {
                ++missing;
                ADD_FAILURE() << "an answered exchange is not in the ledger: " << s.answerId;
            }
            break;
        // Contest requests carry nothing that names their ledger row, so they are checked by
        // number at the end.
        default:
            break;
        }
    }
    // Exchanges: one per remark at most (a repeat is the same exchange), and none that nobody asked for.
    std::map<std::int32_t, long> exchangesAsked;
    for (const auto& [mark, tries] : exchanges) {
        // A set, so a repeat answered with the same order number counts once and two different
        // numbers show that the exchange was made twice.
        std::set<std::string> orders;
        for (const Sent* s : tries) {
            if (s->heard == Heard::Done) {
                orders.insert(s->answerId);
            }
        }
        EXPECT_LE(orders.size(), 1u) << "one exchange request was taken twice: " << mark;
        const bool maybe = std::any_of(tries.begin(), tries.end(), [](const Sent* s) {
            return s->heard == Heard::Done || s->heard == Heard::Nothing;
        });
        // Counts marks, not tries: a mark sent twice allows for one exchange.
        exchangesAsked[tries.front()->account] += maybe ? 1 : 0;
    }
    // The ledger may hold at most one exchange per mark that was done or went unanswered. With
    // three marks, one done, one unanswered and one refused, the limit is two.
    EXPECT_LE(static_cast<long>(exchangeOrders.size()), [&] {
        long n = 0;
        for (const auto& [account, count] : exchangesAsked) {
            n += count;
        }
        return n;
    }());
    // Contests: fees between the sign-ups answered done and those sent; refunds at least the withdrawals answered.
    for (const auto& [account, counts] : contest) {
        // An account without contest rows gets zeros here, so answers without rows fail the checks
        // below.
        const auto rows = contestRows[account];
        // With ten sign-ups sent and four answered done, four to ten fees are right: the
        // unanswered ones may have been taken or not.
        EXPECT_GE(rows[0], counts[1]) << account;
        EXPECT_LE(rows[0], counts[0]) << account;
        EXPECT_GE(rows[1], counts[3]) << account;
        // Refunds are limited by the fees, since each one gives back a fee that was paid.
        EXPECT_LE(rows[1], rows[0]) << account;
    }

    long inFlight = 0;
    std::map<int, std::array<long, 3>> byKind; // sent, done, refused
    for (const Sent& s : sent) {
        // Requests that never left are kept out, as in figures.sent.
        if (s.heard == Heard::NotSent) {
            continue;
        }
        inFlight += s.heard == Heard::Nothing ? 1 : 0;
        auto& k = byKind[static_cast<int>(s.kind)];
        k[0]++;
        k[1] += s.heard == Heard::Done ? 1 : 0;
        k[2] += s.heard == Heard::Refused ? 1 : 0;
    }
    // In the order of Kind, whose values are the indices.
    const char* kindNames[] = {"deposit", "withdrawal", "transfer", "delivery", "exchange", "sign-up", "withdraw"};
    for (const auto& [kind, k] : byKind) {
        // What is neither done nor refused got no usable answer.
        std::printf("  %-10s sent %6ld done %6ld refused %6ld unanswered %ld\n", kindNames[kind], k[0], k[1], k[2],
                    k[0] - k[1] - k[2]);
    }
    std::printf("money fault test: %d s, %d kills, %ld requests sent, %ld answered, %ld in flight at a kill, %ld "
                "reconnects; %lld ledger requests (%ld bank done, %zu deliveries, %zu exchanges); coins %lld -> %lld "
                "(orders %+lld, refunds %+lld, fees %+lld, exchanges %+lld), tickets %lld -> %lld; unmatched %ld, "
                "missing %ld\n",
                seconds(), kills, figures.sent.load(), figures.answered.load(), inFlight, figures.reconnects.load(),
                static_cast<long long>(end_.requests - start.requests), bankDone,
                static_cast<std::size_t>(std::count_if(byRequest.begin(), byRequest.end(),
                                                       [](const auto& r) { return r.first.rfind("order:", 0) == 0; })),
                exchangeOrders.size(), static_cast<long long>(start.balanceTotal[0] + start.balanceTotal[1]),
                static_cast<long long>(end_.balanceTotal[0] + end_.balanceTotal[1]),
                static_cast<long long>(total(reason::kOrder, Asset::Coins)),
                static_cast<long long>(total(reason::kContestRefund, Asset::Coins)),
                static_cast<long long>(total(reason::kContestFee, Asset::Coins)),
                static_cast<long long>(total(reason::kExchange, Asset::Coins)),
                static_cast<long long>(start.balanceTotal[3]), static_cast<long long>(end_.balanceTotal[3]), unmatched,
                missing);
    // These last checks guard against an empty run: without a kill, a completed bank request and
    // an exchange, the audit above would pass without having tested much.
    EXPECT_GT(kills, 0);
    EXPECT_GT(bankDone, 0);
    EXPECT_FALSE(exchangeOrders.empty());
}

} // namespace
} // namespace velmora::server::test
