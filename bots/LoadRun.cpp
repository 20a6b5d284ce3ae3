// velmora-load-run: N velmora-bots over M private-room tables against one velmora-server for a bounded time, then a
// report: rounds per second, the delay from a bot's move to the next table message (p50, p99, max), the server's
// CPU and memory (from /proc), errors and lost games. Not a test: figures go to standard output.
//
//   velmora-load-run --server PATH (--bot PATH | --in-process [--driver-threads T]) --bots N [--seconds S]
//                    [--option 1|2] [--rounds R] [--frame-rate F] [--logs DIR]
//                    [--attacker PATH [--warmup S] [--phase-seconds S]]
//
// The bots run as velmora-bot processes (--bot), or as clients in this process on one thread (--in-process:
// LoadSwarm, the same bot on the same client core, each client in a context of its own), which reaches thousands of
// connections and adds the driver's own CPU and memory per client to the report; --driver-threads spreads the tables
// over several such threads, for a server that plays more rounds than one driver thread can. The soak needs the
// processes.
//
// The soak (--attacker): after the warm-up the attacker (velmora-attack) runs each flood in turn from its own
// loopback address until the time is up, while the bots play on. The server then keeps its limits per address (the
// bots' address gets room for every bot, the attacker's the same), and the report adds the server's memory after the
// warm-up (lowest, highest, and its spread), the move delays before and during the attack, and the attacker's lines.
//
// Each table plays private rooms back to back: its first seat creates one (the rounds option), the other three join
// by its number; when all four have reported the final tally and ended, the next room starts at that table, until
// the time is up. Rooms still running then are played to their end (at most kFinishLimit), so that every room that
// was started is counted as finished or lost. A bot that ends with another status than 0, or reports an error, is
// an error; a room whose four bots did not all report the same final tally is a lost game.
//
// Seat identities are guests (one data folder each), so a seat keeps its account from room to room. The server runs
// on free loopback ports with an in-memory database and no pauses; its room cards are set high enough for any run,
// and its private rooms last R rounds (default 32), so that the run measures play rather than the logins of bots
// that start for every room (each login costs the server a password check).
//
// The open-file limit: every bot holds two connections, which in-process are this process's descriptors, so the
// soft limit is raised to the hard one at start (children inherit it) and the report says so; the server raises its
// own as far as its connection limit needs.
//
// Thread safety: one thread; children are watched with poll() on their standard outputs.

#include "base/QMJson.h"
#include "bots/LoadSwarm.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kFinishLimit = 120s;     // rooms running at the deadline must end within this
constexpr auto kServerStartLimit = 20s; // the ports file must appear within this
constexpr int kBotTimeoutSeconds = 300; // each bot's own limit
constexpr int kDesksPerServer = 255;    // the desks of one private-room server
constexpr int kMaxPrivateServers = 8;   // the private-room servers one velmora-server runs
constexpr int kMaxTables = kDesksPerServer * kMaxPrivateServers;

volatile std::sig_atomic_t gStop = 0;

extern "C" void onStop(int)
{
    gStop = 1;
}

struct Options
{
    std::string server;
    std::string bot;
    int bots = 0;
    int seconds = 60;
    int option = 1;
    int frameRate = 250;
    int rounds = 32; // rounds of a private room (the server's setting for both options)
    std::string logs;
    std::string attacker; // velmora-attack, for the soak
    int warmup = 60;      // seconds before the attacker starts
    int phaseSeconds = 20;
    bool inProcess = false; // the bots as clients in this process (LoadSwarm)
    int driverThreads = 1;  // in-process: the threads the tables spread over
};

// ---- Children ---------------------------------------------------------------------------------------------------

void closeAbove2()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0) {
        return;
    }
#endif
    for (int fd = 3; fd < 65536; ++fd) {
        ::close(fd);
    }
}

// Starts `argv` with `env`; its standard output goes to a pipe (returned in outFd, -1 for none), its standard error
// to `errPath`. Returns the pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& errPath,
            int* outFd)
{
    int pipeFds[2] = {-1, -1};
    if (outFd != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<std::string> a = argv;
    std::vector<std::string> e = env;
    std::vector<char*> av;
    for (auto& s : a) {
        av.push_back(s.data());
    }
    av.push_back(nullptr);
    std::vector<char*> ev;
    for (auto& s : e) {
        ev.push_back(s.data());
    }
    ev.push_back(nullptr);
    const std::string path = errPath;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int err = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(in, 0);
        if (outFd != nullptr) {
            ::dup2(pipeFds[1], 1);
        } else {
            ::dup2(err, 1);
        }
        ::dup2(err, 2);
        closeAbove2();
        ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    if (outFd != nullptr) {
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            return -1;
        }
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        *outFd = pipeFds[0];
    }
    return pid;
}

std::vector<std::string> baseEnv()
{
    std::vector<std::string> env;
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* v = std::getenv(keep)) {
            env.push_back(std::string(keep) + "=" + v);
        }
    }
    return env;
}

// ---- /proc ------------------------------------------------------------------------------------------------------

struct CpuTicks
{
    long long user = 0;
    long long system = 0;
};

CpuTicks cpuOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    CpuTicks t;
    const auto close = text.rfind(')'); // the command name may hold spaces
    if (close == std::string::npos) {
        return t;
    }
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // Fields from 3 on: state(3) ... utime(14) stime(15).
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            t.user = std::atoll(field.c_str());
        } else if (i == 15) {
            t.system = std::atoll(field.c_str());
        }
    }
    return t;
}

long long statusKb(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::atoll(line.c_str() + key.size() + 1);
        }
    }
    return -1;
}

// ---- Tables and bots --------------------------------------------------------------------------------------------

struct Bot
{
    int table = 0;
    int seat = 0;
    pid_t pid = -1;
    int outFd = -1;
    std::string partial;
    bool finished = false;             // reported the final tally
    std::array<long long, 4> totals{}; // of the final tally
    int rounds = 0;
    bool error = false;
    std::string errorText;
    std::optional<int> exitCode; // once reaped (-1: a signal)
    bool outClosed = false;
};

struct Table
{
    int index = 0;
    int room = 0; // rooms started at this table
    std::vector<std::unique_ptr<Bot>> bots;
    std::optional<int> number; // the running room's number
    bool running = false;
};

struct Totals
{
    long long roomsStarted = 0;
    long long roomsFinished = 0;
    long long lostGames = 0;
    long long rounds = 0;
    long long errors = 0;
    std::vector<long long> latencies;       // microseconds
    std::vector<long long> attackLatencies; // microseconds, the moves reported while the attacker ran
    std::vector<std::string> errorNotes;
};

class LoadRun
{
public:
    explicit LoadRun(Options o) : options_(std::move(o)) {}

    int run();

private:
    bool startServer();
    void stopServer();
    void startAttacker(int seconds);
    void readAttacker();
    void stopAttacker();
    // The two ways of running the bots; both fill totals_ and sample the server's memory into peakRssKb.
    velmora::bot::LoadSwarmResult runInProcess(int tableCount, long long& peakRssKb);
    double runProcesses(int tableCount, long long& peakRssKb, std::vector<long long>& rssAfterWarmup,
                        bool& interrupted);
    void startRoom(Table& table);
    std::unique_ptr<Bot> startBot(Table& table, int seat, const std::vector<std::string>& target);
    void pump(std::chrono::milliseconds wait);
    void onLine(Bot& bot, const std::string& line);
    void reap();
    void settle(Table& table);
    std::string botLog(int table, int seat) const;

    Options options_;
    std::filesystem::path work_;
    pid_t server_ = -1;
    int platformPort_ = 0;
    int webPort_ = 0;
    int roomPort_ = 0;
    int privatePort_ = 0;
    pid_t attacker_ = -1;
    int attackerOut_ = -1;
    std::string attackerPartial_;
    std::vector<std::string> attackerLines_;
    std::vector<long long> phaseLatencies_; // microseconds, of the flood running now
    std::optional<Clock::time_point> attackStart_;
    std::vector<Table> tables_;
    Totals totals_;
    bool deadlinePassed_ = false;
};

std::string LoadRun::botLog(int table, int seat) const
{
    return (work_ / "logs" / ("table" + std::to_string(table) + "-seat" + std::to_string(seat) + ".log")).string();
}

bool LoadRun::startServer()
{
    const auto portsFile = work_ / "ports.json";
    std::vector<std::string> env = baseEnv();
    env.push_back("HOME=" + (work_ / "server").string());
    env.push_back("XDG_DATA_HOME=" + (work_ / "server" / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (work_ / "server" / "config").string());
    env.push_back("VELMORA_MOVE_PAUSE_MS=0");
    // Enough private-room servers for every table (each seats 255).
    const int tables = options_.bots / 4;
    env.push_back("VELMORA_PRIVATE_DESKS=" + std::to_string(kDesksPerServer));
    env.push_back("VELMORA_PRIVATE_SERVERS=" + std::to_string((tables + kDesksPerServer - 1) / kDesksPerServer));
    env.push_back("VELMORA_INITIAL_ROOM_CARDS=1000000");
    env.push_back("VELMORA_INITIAL_MONEY=100000000");
    env.push_back("VELMORA_PRIVATE_ROUNDS_1=" + std::to_string(options_.rounds));
    env.push_back("VELMORA_PRIVATE_ROUNDS_2=" + std::to_string(options_.rounds));
    // Every room starts four bots, and each logs in: at the shipped Argon2id cost (about 25 ms of a password
    // worker a check) the logins would be most of the server's work. The run measures play; the cost of a password
    // check is server_password_bench's figure.
    env.push_back("VELMORA_PASSWORD_PASSES=1");
    env.push_back("VELMORA_PASSWORD_MEMORY_KIB=8");
    // Every bot comes from this machine's one address and is a new guest. Without an attacker the limits per address
    // are lifted; in the soak that address (and so the attacker's) gets room for every bot, and a room with a
    // password stands for the room-password guesses.
    if (options_.attacker.empty()) {
        env.push_back("VELMORA_LINKS_PER_ADDRESS=0");
        env.push_back("VELMORA_GUESTS_PER_ADDRESS_PER_HOUR=0");
        env.push_back("VELMORA_MAX_CONNECTIONS=100000");
    } else {
        env.push_back("VELMORA_LINKS_PER_ADDRESS=" + std::to_string(2 * options_.bots + 16));
        env.push_back("VELMORA_GUESTS_PER_ADDRESS_PER_HOUR=" + std::to_string(options_.bots + 16));
        env.push_back("VELMORA_ROOMS=0,0,1,16;1000,0,10,16;20000,0,100,16;0,0,1,4,soak-door");
    }
    std::filesystem::create_directories(work_ / "server" / "config");
    std::filesystem::remove(portsFile); // a logs folder used before holds the ports of an earlier server
    server_ = spawn({options_.server, "--port", "0", "--room-port", "0", "--private-port", "0", "--web-port", "0",
                     "--db", ":memory:", "--ports-file", portsFile.string()},
                    env, (work_ / "logs" / "server.log").string(), nullptr);
    if (server_ < 0) {
        return false;
    }
    const auto deadline = Clock::now() + kServerStartLimit;
    while (Clock::now() < deadline) {
        std::ifstream in(portsFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rapidjson::Document d;
        if (QM::parseJson(d, text) && d.IsObject() && d.HasMember("platform") && d.HasMember("web")) {
            platformPort_ = d["platform"].GetInt();
            webPort_ = d["web"].GetInt();
            if (d.HasMember("rooms") && d["rooms"].IsArray() && !d["rooms"].Empty()) {
                roomPort_ = d["rooms"][0].GetInt();
            }
            if (d.HasMember("private_room") && d["private_room"].IsInt()) {
                privatePort_ = d["private_room"].GetInt();
            }
            return true;
        }
        int status = 0;
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            return false;
        }
        std::this_thread::sleep_for(20ms); // a separate process: nothing to wake us when its file appears
    }
    return false;
}

void LoadRun::startAttacker(int seconds)
{
    std::vector<std::string> env = baseEnv();
    env.push_back("HOME=" + (work_ / "attacker").string());
    env.push_back("XDG_CONFIG_HOME=" + (work_ / "attacker" / "config").string());
    std::filesystem::create_directories(work_ / "attacker" / "config");
    attacker_ =
        spawn({options_.attacker, "--platform", std::to_string(platformPort_), "--room", std::to_string(roomPort_),
               "--private", std::to_string(privatePort_), "--web", std::to_string(webPort_), "--phase-seconds",
               std::to_string(options_.phaseSeconds), "--seconds", std::to_string(std::max(1, seconds))},
              env, (work_ / "logs" / "attacker.log").string(), &attackerOut_);
    attackStart_ = Clock::now();
}

void LoadRun::readAttacker()
{
    if (attackerOut_ < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(attackerOut_, buffer, sizeof buffer);
        if (n > 0) {
            attackerPartial_.append(buffer, static_cast<std::size_t>(n));
            std::size_t at;
            while ((at = attackerPartial_.find('\n')) != std::string::npos) {
                // Each line ends a flood: the moves reported meanwhile are that flood's.
                std::vector<long long>& lat = phaseLatencies_;
                std::sort(lat.begin(), lat.end());
                const double p99 = lat.empty()
                                       ? 0.0
                                       : static_cast<double>(
                                             lat[static_cast<std::size_t>(0.99 * static_cast<double>(lat.size() - 1))]);
                char moves[160];
                std::snprintf(moves, sizeof moves, "; moves meanwhile p99 %.1f ms, max %.1f ms (%zu)", p99 / 1000.0,
                              lat.empty() ? 0.0 : static_cast<double>(lat.back()) / 1000.0, lat.size());
                attackerLines_.push_back(attackerPartial_.substr(0, at) + moves);
                lat.clear();
                attackerPartial_.erase(0, at + 1);
            }
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            ::close(attackerOut_);
            attackerOut_ = -1;
        }
        return;
    }
}

void LoadRun::stopAttacker()
{
    if (attacker_ > 0) {
        ::kill(attacker_, SIGTERM);
        int status = 0;
        ::waitpid(attacker_, &status, 0);
        attacker_ = -1;
    }
    readAttacker();
}

void LoadRun::stopServer()
{
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        int status = 0;
        ::waitpid(server_, &status, 0);
        server_ = -1;
    }
}

std::unique_ptr<Bot> LoadRun::startBot(Table& table, int seat, const std::vector<std::string>& target)
{
    auto bot = std::make_unique<Bot>();
    bot->table = table.index;
    bot->seat = seat;
    const auto home = work_ / "seats" / ("t" + std::to_string(table.index) + "s" + std::to_string(seat));
    std::filesystem::create_directories(home / "config");
    std::vector<std::string> env = baseEnv();
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("VELMORA_BOT_FRAME_RATE=" + std::to_string(options_.frameRate));
    env.push_back("VELMORA_BOT_LOG_LEVEL=warning");
    std::vector<std::string> argv{options_.bot,
                                  "--platform",
                                  "127.0.0.1:" + std::to_string(platformPort_),
                                  "--web",
                                  "http://127.0.0.1:" + std::to_string(webPort_),
                                  "--guest",
                                  "--json",
                                  "--timeout",
                                  std::to_string(kBotTimeoutSeconds)};
    argv.insert(argv.end(), target.begin(), target.end());
    bot->pid = spawn(argv, env, botLog(table.index, seat), &bot->outFd);
    if (bot->pid < 0) {
        bot->error = true;
        bot->errorText = "could not start";
        bot->exitCode = -1;
        bot->outClosed = true;
    }
    return bot;
}

void LoadRun::startRoom(Table& table)
{
    table.bots.clear();
    table.number.reset();
    table.running = true;
    ++table.room;
    ++totals_.roomsStarted;
    table.bots.push_back(startBot(table, 0, {"--create-private", std::to_string(options_.option)}));
}

void LoadRun::onLine(Bot& bot, const std::string& line)
{
    rapidjson::Document d;
    if (!QM::parseJson(d, line) || !d.IsObject() || !d.HasMember("event") || !d["event"].IsString()) {
        return;
    }
    const std::string event = d["event"].GetString();
    Table& table = tables_[static_cast<std::size_t>(bot.table)];
    if (event == "private_room" && bot.seat == 0 && !table.number) {
        table.number = d["number"].GetInt();
        for (int seat = 1; seat < 4; ++seat) {
            table.bots.push_back(startBot(table, seat, {"--join", std::to_string(*table.number)}));
        }
    } else if (event == "round_end") {
        ++bot.rounds;
    } else if (event == "moves" && d.HasMember("latency_us") && d["latency_us"].IsArray()) {
        std::vector<long long>& into = attackStart_ ? totals_.attackLatencies : totals_.latencies;
        for (const auto& v : d["latency_us"].GetArray()) {
            if (v.IsInt64()) {
                into.push_back(v.GetInt64());
                if (attackStart_) {
                    phaseLatencies_.push_back(v.GetInt64());
                }
            }
        }
    } else if (event == "finished" && d.HasMember("totals") && d["totals"].IsArray() && d["totals"].Size() == 4) {
        bot.finished = true;
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            bot.totals[i] = d["totals"][i].GetInt64();
        }
    } else if (event == "error") {
        bot.error = true;
        bot.errorText = d.HasMember("message") && d["message"].IsString() ? d["message"].GetString() : "?";
    }
}

void LoadRun::pump(std::chrono::milliseconds wait)
{
    std::vector<pollfd> fds;
    std::vector<Bot*> owners;
    for (Table& table : tables_) {
        for (auto& bot : table.bots) {
            if (!bot->outClosed) {
                fds.push_back({bot->outFd, POLLIN, 0});
                owners.push_back(bot.get());
            }
        }
    }
    if (fds.empty()) {
        std::this_thread::sleep_for(wait);
        return;
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready <= 0) {
        return;
    }
    char buffer[65536];
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        Bot& bot = *owners[i];
        for (;;) {
            const ssize_t n = ::read(bot.outFd, buffer, sizeof buffer);
            if (n > 0) {
                bot.partial.append(buffer, static_cast<std::size_t>(n));
                std::size_t at;
                while ((at = bot.partial.find('\n')) != std::string::npos) {
                    const std::string line = bot.partial.substr(0, at);
                    bot.partial.erase(0, at + 1);
                    onLine(bot, line);
                }
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(bot.outFd);
                bot.outClosed = true;
            }
            break;
        }
    }
}

void LoadRun::reap()
{
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            return;
        }
        if (pid == attacker_) {
            attacker_ = -1; // it ended by itself (its time was up)
            continue;
        }
        for (Table& table : tables_) {
            for (auto& bot : table.bots) {
                if (bot->pid == pid) {
                    bot->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                }
            }
        }
    }
}

// A room whose four bots have all ended: count it, and start the next one unless the time is up.
void LoadRun::settle(Table& table)
{
    if (!table.running) {
        return;
    }
    const bool creatorFailed = !table.bots.empty() && table.bots[0]->exitCode && !table.number;
    if (!creatorFailed && table.bots.size() < 4) {
        return;
    }
    for (const auto& bot : table.bots) {
        if (!bot->exitCode || !bot->outClosed) {
            return;
        }
    }
    table.running = false;
    bool allFinished = table.bots.size() == 4;
    for (const auto& bot : table.bots) {
        const bool failed = bot->error || *bot->exitCode != 0;
        if (failed) {
            ++totals_.errors;
            if (totals_.errorNotes.size() < 20) {
                totals_.errorNotes.push_back("table " + std::to_string(bot->table) + " seat " +
                                             std::to_string(bot->seat) + ": exit " + std::to_string(*bot->exitCode) +
                                             " " + bot->errorText + " (" + botLog(bot->table, bot->seat) + ")");
            }
        }
        allFinished = allFinished && bot->finished && bot->totals == table.bots[0]->totals;
    }
    if (allFinished) {
        ++totals_.roomsFinished;
        totals_.rounds += table.bots[0]->rounds;
    } else {
        ++totals_.lostGames;
    }
    if (!deadlinePassed_) {
        startRoom(table);
    }
}

int LoadRun::run()
{
    if (options_.bots < 4 || options_.bots % 4 != 0 || options_.bots / 4 > kMaxTables) {
        std::fprintf(stderr, "velmora-load-run: --bots must be a multiple of 4, from 4 to %d\n", 4 * kMaxTables);
        return 2;
    }
    work_ = options_.logs.empty()
                ? std::filesystem::temp_directory_path() / ("velmora-load-" + std::to_string(::getpid()))
                : std::filesystem::path(options_.logs);
    std::filesystem::create_directories(work_ / "logs");
    // Every bot holds two connections to the server: lift the descriptor limit as far as allowed (children inherit).
    rlimit limit{};
    rlim_t filesBefore = 0;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        filesBefore = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            limit.rlim_cur = filesBefore;
        }
    }
    if (!startServer()) {
        std::fprintf(stderr, "velmora-load-run: the server did not start (see %s)\n",
                     (work_ / "logs" / "server.log").c_str());
        stopServer();
        return 1;
    }
    const int tableCount = options_.bots / 4;
    const long long serverStartKb = statusKb(server_, "VmRSS");
    const CpuTicks cpuStart = cpuOf(server_);
    long long peakRssKb = 0;
    std::vector<long long> rssAfterWarmup; // kB, five a second
    bool interrupted = false;
    double elapsed = 0.0;
    std::optional<velmora::bot::LoadSwarmResult> swarm;
    if (options_.inProcess) {
        swarm = runInProcess(tableCount, peakRssKb);
        interrupted = swarm->interrupted;
        elapsed = swarm->elapsedSeconds;
    } else {
        elapsed = runProcesses(tableCount, peakRssKb, rssAfterWarmup, interrupted);
    }
    const CpuTicks cpuEnd = cpuOf(server_);
    const long long hwmKb = statusKb(server_, "VmHWM");
    const long long rssKb = statusKb(server_, "VmRSS");
    stopServer();

    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double userSeconds = static_cast<double>(cpuEnd.user - cpuStart.user) / ticks;
    const double systemSeconds = static_cast<double>(cpuEnd.system - cpuStart.system) / ticks;
    auto& lat = totals_.latencies;
    std::sort(lat.begin(), lat.end());
    auto percentile = [&lat](double p) {
        if (lat.empty()) {
            return 0.0;
        }
        const auto at = static_cast<std::size_t>(p * static_cast<double>(lat.size() - 1));
        return static_cast<double>(lat[at]) / 1000.0;
    };
    const int connections = 2 * options_.bots;
    const double mb = 1024.0;

    std::printf("load run: %d bots (%d connections to the server) at %d tables, %d s of new rooms, %.1f s in all\n",
                options_.bots, connections, tableCount, options_.seconds, elapsed);
    std::printf("  bots: %s; frame rate %d/s; private rooms of option %d with %d rounds\n",
                options_.inProcess
                    ? (options_.driverThreads == 1
                           ? std::string("clients in this process, one thread")
                           : "clients in this process, " + std::to_string(options_.driverThreads) + " driver threads")
                          .c_str()
                    : "one velmora-bot process each",
                options_.frameRate, options_.option, options_.rounds);
    std::printf("  open files: soft limit %llu, raised to the hard limit %llu for the run\n",
                static_cast<unsigned long long>(filesBefore), static_cast<unsigned long long>(limit.rlim_cur));
    std::printf("  private rooms: %lld started, %lld finished; rounds %lld; rounds per second %.1f\n",
                totals_.roomsStarted, totals_.roomsFinished, totals_.rounds,
                static_cast<double>(totals_.rounds) / elapsed);
    std::printf("  move -> next table message: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu moves)\n", percentile(0.5),
                percentile(0.99), lat.empty() ? 0.0 : static_cast<double>(lat.back()) / 1000.0, lat.size());
    std::printf("  server: CPU %.0f%% of one core (user %.1f s, system %.1f s), %.2f ms per round; memory peak %.1f "
                "MB, at the end %.1f MB (sampled peak %.1f MB), %.3f MB per connection above its %.1f MB at start\n",
                100.0 * (userSeconds + systemSeconds) / elapsed, userSeconds, systemSeconds,
                totals_.rounds > 0 ? 1000.0 * (userSeconds + systemSeconds) / static_cast<double>(totals_.rounds) : 0.0,
                static_cast<double>(hwmKb) / mb, static_cast<double>(rssKb) / mb, static_cast<double>(peakRssKb) / mb,
                static_cast<double>(hwmKb - serverStartKb) / mb / connections, static_cast<double>(serverStartKb) / mb);
    if (swarm) {
        const int further = swarm->clientsMost - 4;
        std::printf("  driver: CPU %.1f s (%.0f%% of one core, %.2f ms per round), %.0f turns and %.0f client frames "
                    "per second\n",
                    swarm->cpuSeconds, 100.0 * swarm->cpuSeconds / elapsed,
                    totals_.rounds > 0 ? 1000.0 * swarm->cpuSeconds / static_cast<double>(totals_.rounds) : 0.0,
                    static_cast<double>(swarm->turns) / elapsed, static_cast<double>(swarm->frames) / elapsed);
        std::printf("  driver memory: %.1f MB before the clients, %.1f MB with the first four (%.2f MB each), %.1f MB "
                    "with the most at once (%d): %.3f MB per client beyond the first four; peak %.1f MB\n",
                    static_cast<double>(swarm->rssBeforeKb) / mb, static_cast<double>(swarm->rssFirstTableKb) / mb,
                    static_cast<double>(swarm->rssFirstTableKb - swarm->rssBeforeKb) / mb / 4.0,
                    static_cast<double>(swarm->rssAtMostKb) / mb, swarm->clientsMost,
                    further > 0 ? static_cast<double>(swarm->rssAtMostKb - swarm->rssFirstTableKb) / mb / further : 0.0,
                    static_cast<double>(swarm->rssPeakKb) / mb);
    }
    if (!options_.attacker.empty()) {
        auto& attack = totals_.attackLatencies;
        std::sort(attack.begin(), attack.end());
        auto during = [&attack](double p) {
            return attack.empty() ? 0.0
                                  : static_cast<double>(
                                        attack[static_cast<std::size_t>(p * static_cast<double>(attack.size() - 1))]) /
                                        1000.0;
        };
        std::printf("  during the attack, move -> next table message: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu "
                    "moves; the line above is the warm-up)\n",
                    during(0.5), during(0.99), attack.empty() ? 0.0 : static_cast<double>(attack.back()) / 1000.0,
                    attack.size());
        if (rssAfterWarmup.size() >= 40) {
            const auto [low, high] = std::minmax_element(rssAfterWarmup.begin(), rssAfterWarmup.end());
            // A password check holds its Argon2id memory (19 MiB) for tens of milliseconds, so single samples jump
            // by that much while the workers are busy. What stays is the floor: the lowest sample of each 10 s
            // (fifty samples). Growth compares the floors of the first and the last quarter of the run.
            std::vector<double> floors;
            for (std::size_t i = 0; i + 50 <= rssAfterWarmup.size(); i += 50) {
                floors.push_back(static_cast<double>(
                    *std::min_element(rssAfterWarmup.begin() + static_cast<std::ptrdiff_t>(i),
                                      rssAfterWarmup.begin() + static_cast<std::ptrdiff_t>(i + 50))));
            }
            if (floors.size() >= 2) {
                const std::size_t quarter = std::max<std::size_t>(1, floors.size() / 4);
                const double first = *std::max_element(floors.begin(), floors.begin() + quarter);
                const double last = *std::max_element(floors.end() - quarter, floors.end());
                std::printf("  server memory after the warm-up: floor (lowest of each 10 s) %.1f MB in the first "
                            "quarter, %.1f MB in the last (growth %+.1f%%); samples from %.1f MB to %.1f MB\n",
                            first / 1024.0, last / 1024.0, 100.0 * (last - first) / first,
                            static_cast<double>(*low) / 1024.0, static_cast<double>(*high) / 1024.0);
            }
        }
        for (const std::string& line : attackerLines_) {
            std::printf("  %s\n", line.c_str());
        }
    }
    std::printf("  errors: %lld, lost games: %lld\n", totals_.errors, totals_.lostGames);
    for (const std::string& note : totals_.errorNotes) {
        std::printf("    %s\n", note.c_str());
    }
    std::printf("  logs: %s\n", (work_ / "logs").c_str());
    if (interrupted) {
        std::printf("  interrupted: the rooms in play were stopped (they count as errors and lost games)\n");
    }
    const bool ok = !interrupted && totals_.errors == 0 && totals_.lostGames == 0 && totals_.roomsFinished > 0;
    if (ok && options_.logs.empty()) {
        std::filesystem::remove_all(work_);
    }
    return ok ? 0 : 1;
}

velmora::bot::LoadSwarmResult LoadRun::runInProcess(int tableCount, long long& peakRssKb)
{
    velmora::bot::LoadSwarmOptions o;
    o.platformPort = platformPort_;
    o.webHost = "127.0.0.1:" + std::to_string(webPort_);
    o.tables = tableCount;
    o.seconds = options_.seconds;
    o.option = options_.option;
    o.frameRate = options_.frameRate;
    o.threads = options_.driverThreads;
    o.timeoutSeconds = kBotTimeoutSeconds;
    o.finishLimit = kFinishLimit;
    o.workFolder = work_.string();
    o.stopFlag = &gStop;
    velmora::bot::LoadSwarm::prepareProcess(o);
    velmora::bot::LoadSwarm swarm(o);
    velmora::bot::LoadSwarmResult r =
        swarm.run([this, &peakRssKb] { peakRssKb = std::max(peakRssKb, statusKb(server_, "VmRSS")); });
    totals_.roomsStarted = r.roomsStarted;
    totals_.roomsFinished = r.roomsFinished;
    totals_.lostGames = r.lostGames;
    totals_.rounds = r.rounds;
    totals_.errors = r.errors;
    totals_.latencies = std::move(r.latencies);
    totals_.errorNotes = std::move(r.errorNotes);
    return r;
}

double LoadRun::runProcesses(int tableCount, long long& peakRssKb, std::vector<long long>& rssAfterWarmup,
                             bool& interrupted)
{
    tables_.resize(static_cast<std::size_t>(tableCount));
    for (int t = 0; t < tableCount; ++t) {
        tables_[static_cast<std::size_t>(t)].index = t;
    }
    const auto start = Clock::now();
    for (Table& table : tables_) {
        startRoom(table);
    }
    const auto deadline = start + std::chrono::seconds(options_.seconds);
    const auto attackAt = start + std::chrono::seconds(options_.warmup);
    auto nextSample = start;
    bool anyRunning = true;
    while (anyRunning) {
        pump(50ms);
        reap();
        const auto now = Clock::now();
        if (gStop != 0 && !interrupted) {
            // Stopped from outside: no new rooms, and every bot is asked to stop at once.
            interrupted = true;
            deadlinePassed_ = true;
            for (Table& table : tables_) {
                for (auto& bot : table.bots) {
                    if (!bot->exitCode && bot->pid > 0) {
                        ::kill(bot->pid, SIGTERM);
                    }
                }
            }
        }
        if (!deadlinePassed_ && now >= deadline) {
            deadlinePassed_ = true;
        }
        if (deadlinePassed_ && now >= deadline + kFinishLimit) {
            for (Table& table : tables_) {
                for (auto& bot : table.bots) {
                    if (!bot->exitCode && bot->pid > 0) {
                        ::kill(bot->pid, SIGKILL);
                    }
                }
            }
        }
        if (now >= nextSample) {
            const long long rss = statusKb(server_, "VmRSS");
            peakRssKb = std::max(peakRssKb, rss);
            if (now >= attackAt && !deadlinePassed_) {
                rssAfterWarmup.push_back(rss);
            }
            nextSample = now + 200ms;
        }
        if (!options_.attacker.empty() && !attackStart_ && now >= attackAt && !deadlinePassed_) {
            startAttacker(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(deadline - now).count()));
        }
        readAttacker();
        if (deadlinePassed_ && attacker_ > 0) {
            stopAttacker();
        }
        anyRunning = false;
        for (Table& table : tables_) {
            settle(table);
            anyRunning = anyRunning || table.running;
        }
    }
    stopAttacker();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--server" && next(v)) {
            o.server = v;
        } else if (a == "--bot" && next(v)) {
            o.bot = v;
        } else if (a == "--bots" && next(v)) {
            o.bots = std::atoi(v.c_str());
        } else if (a == "--seconds" && next(v)) {
            o.seconds = std::atoi(v.c_str());
        } else if (a == "--option" && next(v)) {
            o.option = std::atoi(v.c_str());
        } else if (a == "--frame-rate" && next(v)) {
            o.frameRate = std::atoi(v.c_str());
        } else if (a == "--rounds" && next(v)) {
            o.rounds = std::atoi(v.c_str());
        } else if (a == "--logs" && next(v)) {
            o.logs = v;
        } else if (a == "--attacker" && next(v)) {
            o.attacker = v;
        } else if (a == "--warmup" && next(v)) {
            o.warmup = std::atoi(v.c_str());
        } else if (a == "--phase-seconds" && next(v)) {
            o.phaseSeconds = std::atoi(v.c_str());
        } else if (a == "--in-process") {
            o.inProcess = true;
        } else if (a == "--driver-threads" && next(v)) {
            o.driverThreads = std::atoi(v.c_str());
        } else {
            return std::nullopt;
        }
    }
    if (o.server.empty() || (o.bot.empty() && !o.inProcess) || (o.inProcess && !o.attacker.empty()) ||
        o.driverThreads < 1 || o.driverThreads > 64 || o.seconds < 1 || o.seconds > 3600 ||
        (o.option != 1 && o.option != 2) || o.frameRate < 10 || o.frameRate > 1000 || o.rounds < 1 || o.rounds > 255 ||
        o.warmup < 0 || o.phaseSeconds < 1) {
        return std::nullopt;
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: velmora-load-run --server PATH (--bot PATH | --in-process [--driver-threads T]) "
                             "--bots N [--seconds S] [--option 1|2] [--rounds R] [--frame-rate F] [--logs DIR] "
                             "[--attacker PATH [--warmup S] [--phase-seconds S]]\n");
        return 2;
    }
    return LoadRun(*options).run();
}
