// velmora-server: the reference platform, room and web-API servers in one process.
//
// Settings come from the client's settings file and environment variables (see ServerConfig.h); the options below
// override them. Logs go to standard error. SIGINT and SIGTERM stop the server cleanly.
//
// Exit codes: 0 stopped by a signal after a clean run; 1 the server could not start (a port in use, the database);
// 2 a bad command line.

#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "server/VelmoraServer.h"
#include "server/core/ServerConfig.h"
#include "server/core/ServerLimits.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStartFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(usage: velmora-server [options]

The reference servers of Velmora: the platform server, the room servers, the private-room server and the web API,
all on this machine's loopback address unless the settings say otherwise.

Options:
  --help               print this text and exit
  --config FILE        the settings file (as VELMORA_SETTINGS; the client's file works)
  --bind ADDRESS       the address every server listens on (default 127.0.0.1)
  --port N             the platform server's port (default 3016; 0 = a free port)
  --room-port N        the first ordinary room's port (default 3017, the next rooms follow; 0 = free ports, for
                       the contest rooms too)
  --contest-port N     the first contest room's port (default 3040, the next contest rooms follow; 0 = free)
  --private-port N     the private-room server's port (default 3030; 0 = a free port)
  --web-port N         the web API's port (default: the port of the "api_host" setting, else 8016; 0 = free)
  --db FILE            the SQLite database (default $XDG_DATA_HOME/velmora/server.sqlite3; ":memory:" keeps nothing)
  --seed N             repeatable deals and robots (0 = random)
  --console            read operator commands from the standard input, one a line:
                         news TEXT            platform news to every logged-in player
                         lock ROOM DESK       close desk DESK (from 1) of ordinary room ROOM (from 1)
                         unlock ROOM DESK     open it again
  --ports-file FILE    once every port is bound, write them there as JSON:
                       {"platform": P, "rooms": [R1, R2, R3], "contest_rooms": [C1, C2], "private_room": Q,
                        "web": W, "pid": PID}

Exit codes: 0 stopped by SIGINT or SIGTERM, 1 could not start, 2 bad command line.
)";

bool parsePort(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 65535) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool writePortsFile(const std::string& path, const std::string& json)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) {
            return false;
        }
        out << json << '\n';
        if (!out) {
            return false;
        }
    }
    // Renamed into place, so that a script never reads half a file.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Every connection is a file: raises the soft open-file limit towards what the connection limit needs (as far as
// the hard limit allows) and says so; the server keeps its connections below whatever limit it gets.
void raiseFileLimit(const velmora::server::ServerConfig& config)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) {
        return;
    }
    const rlim_t wanted = static_cast<rlim_t>(config.maxConnections) + velmora::server::limits::kReservedFiles;
    if (files.rlim_cur >= wanted) {
        return;
    }
    const rlim_t before = files.rlim_cur;
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    if (files.rlim_cur > before && ::setrlimit(RLIMIT_NOFILE, &files) == 0) {
        QM::QMLog::logInfo("velmora-server: the open-file limit is raised from %llu to %llu",
                           static_cast<unsigned long long>(before), static_cast<unsigned long long>(files.rlim_cur));
    }
}

// One operator command line; the text of its answer.
std::string consoleCommand(velmora::server::VelmoraServer& server, const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "news") {
        std::string text;
        std::getline(in >> std::ws, text);
        if (text.empty()) {
            return "news: a text is needed";
        }
        return "news: sent to " + std::to_string(server.pushNews(text)) + " player(s)";
    }
    if (verb == "lock" || verb == "unlock") {
        long room = 0, desk = 0;
        if (!(in >> room >> desk) || room < 1 || desk < 1 || desk > 255 ||
            !server.lockDesk(static_cast<std::size_t>(room - 1), static_cast<std::uint8_t>(desk - 1), verb == "lock")) {
            return verb + ": ROOM and DESK (from 1) of an ordinary room are needed";
        }
        return verb + ": room " + std::to_string(room) + " desk " + std::to_string(desk);
    }
    return verb.empty() ? std::string() : "unknown command \"" + verb + "\" (news, lock, unlock)";
}

void runConsole(velmora::server::VelmoraServer& server)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string answer = consoleCommand(server, line);
        if (!answer.empty()) {
            std::cerr << "velmora-server: " << answer << "\n";
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    using velmora::server::ServerConfig;
    std::string configFile;
    std::string portsFile;
    std::string bind;
    std::string db;
    int port = -1;
    int roomPort = -1;
    int contestPort = -1;
    int privatePort = -1;
    int webPort = -1;
    long long seed = -1;
    bool console = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                std::cerr << "velmora-server: " << a << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitOk;
        }
        if (a == "--console") {
            console = true;
            continue;
        }
        if (a == "--config" || a == "--ports-file" || a == "--bind" || a == "--db" || a == "--port" ||
            a == "--room-port" || a == "--contest-port" || a == "--private-port" || a == "--web-port" ||
            a == "--seed") {
            if (!value(v)) {
                return kExitUsage;
            }
        } else {
            std::cerr << "velmora-server: unknown option " << a << "\n" << kUsage;
            return kExitUsage;
        }
        bool ok = true;
        if (a == "--config") {
            configFile = v;
        } else if (a == "--ports-file") {
            portsFile = v;
        } else if (a == "--bind") {
            bind = v;
        } else if (a == "--db") {
            db = v;
        } else if (a == "--port") {
            ok = parsePort(v, port);
        } else if (a == "--room-port") {
            ok = parsePort(v, roomPort);
        } else if (a == "--contest-port") {
            ok = parsePort(v, contestPort);
        } else if (a == "--private-port") {
            ok = parsePort(v, privatePort);
        } else if (a == "--web-port") {
            ok = parsePort(v, webPort);
        } else if (a == "--seed") {
            char* end = nullptr;
            seed = std::strtoll(v, &end, 10);
            ok = end != v && *end == '\0' && seed >= 0;
        }
        if (!ok) {
            std::cerr << "velmora-server: " << a << " needs a number in range, not \"" << v << "\"\n";
            return kExitUsage;
        }
    }

    if (!configFile.empty()) {
        if (::access(configFile.c_str(), R_OK) != 0) {
            std::cerr << "velmora-server: the settings file given with --config cannot be read\n";
            return kExitUsage;
        }
        ::setenv(QM::QMSettings::kSettingsFileEnv, configFile.c_str(), 1);
        QM::QMSettings::getInstance().reload();
    }
    ServerConfig config = ServerConfig::fromSettings(QM::QMSettings::getInstance());
    if (!bind.empty()) {
        config.bindAddress = bind;
    }
    if (!db.empty()) {
        config.dbPath = db;
    }
    if (port >= 0) {
        config.platformPort = port;
    }
    if (roomPort >= 0) {
        config.roomPort = roomPort;
        if (roomPort == 0) {
            config.services.contestRoomPort = 0; // free ports for every room
        }
    }
    if (contestPort >= 0) {
        config.services.contestRoomPort = contestPort;
    }
    if (privatePort >= 0) {
        config.privateRoomPort = privatePort;
    }
    if (webPort >= 0) {
        config.webPort = webPort;
    }
    if (seed >= 0) {
        config.seed = static_cast<std::uint64_t>(seed);
    }

    // The stop signals are taken by sigwait below: block them before any thread starts, so every thread inherits it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    raiseFileLimit(config);
    // Each password check allocates its Argon2id memory (19 MiB by default) and frees it tens of milliseconds later:
    // blocks that large are mapped and unmapped on their own, rather than left in the heap after the first few, so
    // the server's memory comes back after every burst of logins.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    velmora::server::VelmoraServer server(config);
    std::string error;
    if (!server.start(error)) {
        QM::QMLog::logError("velmora-server: %s", error.c_str());
        return kExitStartFailed;
    }
    if (!portsFile.empty() && !writePortsFile(portsFile, server.ports().json(static_cast<long>(::getpid())))) {
        QM::QMLog::logError("velmora-server: the ports file cannot be written");
        server.stop();
        return kExitStartFailed;
    }
    if (console) {
        // The operator's commands: a thread of its own reads them and hands each to the servers' thread. It may be
        // blocked reading when the server stops, so it is left to end with the process.
        std::thread([&server] { runConsole(server); }).detach();
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    QM::QMLog::logInfo("velmora-server: %s, stopping", signal == SIGINT ? "SIGINT" : "SIGTERM");
    server.stop();
    QM::QMLog::logInfo("velmora-server: stopped");
    return kExitOk;
}
