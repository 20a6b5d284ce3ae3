// The program velmora-server as scripts use it: options, the ports file, exit codes and the stop signals.
#include "server/VelmoraServer.h"

#include "common/config/QMSettings.h"
#include "tests/server/support/ServerTestClient.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora::server::test {
namespace {

struct Child
{
    pid_t pid = -1;
    int output = -1; // standard output and error together
};

// `environment` adds or replaces variables of the child's environment.
Child launch(const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        // No settings file of the machine's user: the test's own options only.
        ::setenv("VELMORA_SETTINGS", "/nonexistent/velmora-settings.json", 1);
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        std::string program = VELMORA_SERVER_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    return Child{pid, pipeFds[0]};
}

// The child's exit code, or -1 when it has not ended within the time-out (it is then killed).
int waitExit(const Child& c, std::chrono::seconds timeout = std::chrono::seconds(15))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Waiting for another process: poll its output pipe, which also keeps it from filling up.
        pollfd p{c.output, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buffer[4096];
            if (::read(c.output, buffer, sizeof buffer) <= 0) {
                ::close(c.output);
            }
        }
    }
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, nullptr, 0);
    return -1;
}

std::string readAll(int fd)
{
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

TEST(VelmoraServerProgram, HelpPrintsTheOptionsAndExitsZero)
{
    const Child c = launch({"--help"});
    ASSERT_GT(c.pid, 0);
    const std::string text = readAll(c.output);
    EXPECT_EQ(waitExit(c), 0);
    EXPECT_NE(text.find("--ports-file"), std::string::npos);
    EXPECT_NE(text.find("--db"), std::string::npos);
}

struct UsageCase
{
    const char* label;
    std::vector<std::string> args;
};

class ProgramUsage : public ::testing::TestWithParam<UsageCase>
{};

TEST_P(ProgramUsage, ABadCommandLineExitsTwo)
{
    const Child c = launch(GetParam().args);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(waitExit(c), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramUsage,
                         ::testing::Values(UsageCase{"UnknownOption", {"--frobnicate"}},
                                           UsageCase{"MissingValue", {"--port"}},
                                           UsageCase{"PortOutOfRange", {"--port", "70000"}},
                                           UsageCase{"PortNotANumber", {"--web-port", "eighty"}},
                                           UsageCase{"UnreadableSettings", {"--config", "/nonexistent/s.json"}}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(VelmoraServerProgram, APortInUseExitsOne)
{
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
    const Child c = launch({"--port", std::to_string(ntohs(a.sin_port)), "--room-port", "0", "--private-port", "0",
                            "--web-port", "0", "--db", ":memory:"});
    EXPECT_EQ(waitExit(c), 1);
    ::close(blocker);
}

struct SignalCase
{
    const char* label;
    int signal;
};

// The child's CPU time so far (user and system), from /proc.
std::chrono::milliseconds cpuTime(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')'); // the command name may hold spaces
    std::istringstream rest(close == std::string::npos ? std::string() : text.substr(close + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            user = std::stoll(field);
        } else if (i == 15) {
            system = std::stoll(field);
        }
    }
    return std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
}

int openFiles(pid_t pid)
{
    int n = 0;
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* e = ::readdir(d)) {
            n += e->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(d);
    }
    return n;
}

// Starts the program on free ports; the platform port, or 0.
int startOnFreePorts(Child& c, const std::string& portsFile, std::string& output,
                     const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    std::remove(portsFile.c_str());
    c = launch({"--port", "0", "--room-port", "0", "--private-port", "0", "--web-port", "0", "--db",
                ":memory:", "--ports-file", portsFile},
               environment);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (text.empty() && std::chrono::steady_clock::now() < end) {
        std::ifstream f(portsFile);
        std::stringstream s;
        s << f.rdbuf();
        text = s.str();
        pollfd p{c.output, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(c.output, buffer, sizeof buffer);
            output.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    }
    rapidjson::Document ports;
    ports.Parse(text.c_str());
    return ports.IsObject() && ports["platform"].IsInt() ? ports["platform"].GetInt() : 0;
}

// Connections waiting while the process has no file left for them: the accept loop pauses between attempts instead
// of retrying at once (it spun at a whole core for as long as the descriptors ran out).
TEST(VelmoraServerProgram, TheAcceptLoopBacksOffWhenTheFilesRunOut)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer needs files of its own at run time; the other builds run this test.
    GTEST_SKIP() << "needs a process that may run out of files, which ThreadSanitizer cannot";
#endif
    Child c;
    std::string output;
    // UndefinedBehaviorSanitizer proves an object's dynamic type by reading its memory through a pipe; a process
    // with no file descriptor left cannot make one, and every such check then reports a false "invalid vptr". Under
    // the sanitizer this server runs with that one check suppressed (the other checks stay on).
    std::string sanitizerOptions = std::getenv("UBSAN_OPTIONS") != nullptr ? std::getenv("UBSAN_OPTIONS") : "";
    sanitizerOptions += ":suppressions=" VELMORA_TEST_SOURCE_DIR "/tests/server/support/no-files-ubsan.supp";
    const int port = startOnFreePorts(c, ::testing::TempDir() + "/velmora-ports-files.json", output,
                                      {{"UBSAN_OPTIONS", sanitizerOptions}});
    ASSERT_GT(port, 0) << output;
    // Leave the server two files: connections beyond them wait in the backlog and every accept fails.
    rlimit tight{static_cast<rlim_t>(openFiles(c.pid) + 2), 0};
    rlimit old{};
    ASSERT_EQ(::prlimit(c.pid, RLIMIT_NOFILE, nullptr, &old), 0);
    tight.rlim_max = old.rlim_max;
    ASSERT_EQ(::prlimit(c.pid, RLIMIT_NOFILE, &tight, nullptr), 0);
    std::vector<int> sockets;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        sockets.push_back(fd);
    }
    // A second of the server's life with the connections waiting: a loop that retries at once would spend it all.
    const auto drain = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{c.output, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(c.output, buffer, sizeof buffer);
                output.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            }
        }
    };
    drain(std::chrono::milliseconds(200));
    const std::chrono::milliseconds before = cpuTime(c.pid);
    drain(std::chrono::milliseconds(1000));
    const std::chrono::milliseconds spent = cpuTime(c.pid) - before;
    EXPECT_LT(spent.count(), 300) << "CPU time of the server in one second of failed accepts";
    EXPECT_NE(output.find("a connection cannot be accepted"), std::string::npos) << output;
    for (const int fd : sockets) {
        ::close(fd);
    }
    ::prlimit(c.pid, RLIMIT_NOFILE, &old, nullptr);
    ::kill(c.pid, SIGTERM);
    EXPECT_EQ(waitExit(c), 0);
}

class ProgramStop : public ::testing::TestWithParam<SignalCase>
{};

TEST_P(ProgramStop, WritesThePortsServesAndStopsCleanlyOnTheSignal)
{
    const std::string portsFile = ::testing::TempDir() + "/velmora-ports-" + GetParam().label + ".json";
    std::remove(portsFile.c_str());
    const Child c = launch({"--port", "0", "--room-port", "0", "--private-port", "0", "--web-port", "0", "--db",
                            ":memory:", "--ports-file", portsFile});
    ASSERT_GT(c.pid, 0);
    // Waiting for another process to come up: look for its file, with an overall limit.
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (text.empty() && std::chrono::steady_clock::now() < end) {
        std::ifstream f(portsFile);
        std::stringstream s;
        s << f.rdbuf();
        text = s.str();
        if (text.empty()) {
            pollfd p{c.output, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buffer[4096];
                [[maybe_unused]] const ssize_t n = ::read(c.output, buffer, sizeof buffer);
            }
        }
    }
    rapidjson::Document ports;
    ports.Parse(text.c_str());
    ASSERT_TRUE(ports.IsObject()) << text;
    ASSERT_TRUE(ports["platform"].IsInt());
    ASSERT_TRUE(ports["rooms"].IsArray());
    EXPECT_EQ(ports["rooms"].Size(), velmora::server::ServerConfig::defaultRooms().size());
    EXPECT_TRUE(ports["private_room"].IsInt());
    EXPECT_TRUE(ports["web"].IsInt());
    EXPECT_EQ(ports["pid"].GetInt(), c.pid);

    {
        // The program speaks with the shipped defaults of the settings.
        ServerTestClient client(ports["platform"].GetInt(), CheckRule::Platform, QM::QMSettings::kDefaultHandshakeKey,
                                QM::QMSettings::kDefaultCheckDivisor);
        ASSERT_TRUE(client.handshaken());
        client.send(1, 2);
        const std::optional<Message> beat = client.read();
        ASSERT_TRUE(beat.has_value());
        EXPECT_TRUE(beat->is(1, 2));
    }
    ::kill(c.pid, GetParam().signal);
    EXPECT_EQ(waitExit(c), 0);
    std::remove(portsFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStop,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM}, SignalCase{"Sigint", SIGINT}),
                         [](const auto& p) { return std::string(p.param.label); });

} // namespace
} // namespace velmora::server::test
