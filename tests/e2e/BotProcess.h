#pragma once
// BotProcess: one velmora-bot run as a child process of an end-to-end test. It starts the program with the given
// arguments and a clean environment of its own (a private HOME and data folder, none of the caller's VELMORA_*
// settings), collects its standard output and standard error line by line on two reader threads, and lets the test
// wait for a line, for the exit, or kill it.
//
// The child gets no descriptor of the test process but its three standard ones: the test process also hosts the
// servers, and a child holding a copy of one of their sockets would keep that connection open after the server
// closes it.
//
// log() is what a failing test prints: the command line (a --password value shown as "***"), the exit, and every
// line the bot wrote.
//
// Thread safety: the reader threads fill the lines under a lock; everything else is for the test's thread.
// Lifetime: the destructor kills a child that still runs and joins the readers.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace velmora::test::e2e {

class BotProcess
{
public:
    struct Exit
    {
        bool exited = false; // ended by exit() (else by a signal)
        int code = -1;       // the exit status when exited
        int signal = 0;      // the signal otherwise
    };

    // `program`: the path of velmora-bot; `env`: the child's whole environment.
    BotProcess(std::string name, std::string program, std::vector<std::string> arguments,
               std::map<std::string, std::string> env);
    ~BotProcess();
    BotProcess(const BotProcess&) = delete;
    BotProcess& operator=(const BotProcess&) = delete;

    // Starts the child. False with a reason when it cannot be made.
    bool start(std::string& error);

    const std::string& name() const { return name_; }
    std::vector<std::string> outLines() const;
    std::vector<std::string> errLines() const;

    // Waits until `condition` holds (tested whenever a line arrives or the child ends) or `timeout` passes.
    bool waitFor(const std::function<bool(const BotProcess&)>& condition, std::chrono::milliseconds timeout);
    // Waits for the child to end (both its outputs closed); kills it with SIGKILL when `timeout` passes first.
    Exit wait(std::chrono::milliseconds timeout);
    // Sends a signal to a running child.
    void kill(int signal);
    bool ended() const;

    // The command, the exit and every line, for a failing test's output.
    std::string log() const;

private:
    void readLoop(int fd, bool isErr);
    Exit reap();

    std::string name_;
    std::string program_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string> env_;
    pid_t pid_ = -1;
    std::optional<Exit> exit_;
    std::thread outReader_;
    std::thread errReader_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> out_;
    std::vector<std::string> err_;
    int openStreams_ = 0;
};

} // namespace velmora::test::e2e
