/*
 * Runs a program as a child process and gathers what it writes. start() forks with a pipe for each
 * output and hands the read ends to two threads, which cut the bytes into lines and count the open
 * streams down under the mutex. A count of zero is what waitFor(), ended() and wait() take as the
 * child's end, and wait() collects the exit status only after that, so the lines are complete by
 * then.
 */
#include "tests/e2e/BotProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test::e2e {

namespace {

// Descriptors above the standard ones that a child closes before it starts the program (when close_range is not
// there to close them all).
constexpr int kCloseFallbackLimit = 65536;

void closeAbove2()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0) {
        return;
    }
#endif
    // Closing a number that is not open merely fails, so the loop need not know which ones are in
    // use.
    for (int fd = 3; fd < kCloseFallbackLimit; ++fd) {
        ::close(fd);
    }
}

} // namespace

BotProcess::BotProcess(std::string name, std::string program, std::vector<std::string> arguments,
                       std::map<std::string, std::string> env)
    : name_(std::move(name)), program_(std::move(program)), arguments_(std::move(arguments)), env_(std::move(env))
{}

BotProcess::~BotProcess()
{
    // An exit already collected means the pid may belong to another process by now, so no signal
    // is sent.
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(30));
    }
    // Destroying a std::thread that was not joined would terminate the test process. Neither is
    // joinable when start() did not succeed.
    if (outReader_.joinable()) {
        outReader_.join();
    }
    if (errReader_.joinable()) {
        errReader_.join();
    }
}

bool BotProcess::start(std::string& error)
{
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Everything the child needs is built before fork: after it only async-signal-safe calls are made.
    std::vector<std::string> argvText;
    // By convention argv[0] is the program itself. The child also passes it to execve as the path.
    argvText.push_back(program_);
    argvText.insert(argvText.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    // Pointers are taken only once argvText is complete, because a growing vector moves its
    // strings.
    for (std::string& a : argvText) {
        argv.push_back(a.data());
    }
    // execve finds the end of both lists by their null pointer.
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (const auto& [key, value] : env_) {
        envText.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // The copies made by dup2 do not inherit O_CLOEXEC, so descriptors 0 to 2 survive execve.
    // Should execve fail, the child ends with status 127 and runs none of the parent's
    // destructors.
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        closeAbove2();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent must drop its write ends: while one is open, the reader never sees the end of the
    // stream.
    pid_ = pid;
    ::close(out[1]);
    ::close(err[1]);
    {
        std::lock_guard lock(mutex_);
        // Set before the readers start, since each of them counts it down once.
        openStreams_ = 2;
    }
    outReader_ = std::thread([this, fd = out[0]] { readLoop(fd, false); });
    errReader_ = std::thread([this, fd = err[0]] { readLoop(fd, true); });
    return true;
}

void BotProcess::readLoop(int fd, bool isErr)
{
    std::string partial;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t at;
        while ((at = partial.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            (isErr ? err_ : out_).push_back(partial.substr(0, at));
            partial.erase(0, at + 1);
            changed_.notify_all();
        }
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    // Keeps a last line that has no newline, such as one cut off by a kill.
    if (!partial.empty()) {
        (isErr ? err_ : out_).push_back(partial);
    }
    --openStreams_;
    changed_.notify_all();
}

std::vector<std::string> BotProcess::outLines() const
{
    std::lock_guard lock(mutex_);
    return out_;
}

std::vector<std::string> BotProcess::errLines() const
{
    std::lock_guard lock(mutex_);
    return err_;
}

bool BotProcess::waitFor(const std::function<bool(const BotProcess&)>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Called without the lock: conditions read outLines() or errLines(), which take the same
        // non-recursive mutex.
        if (condition(*this)) {
            return true;
        }
        std::unique_lock lock(mutex_);
        if (openStreams_ == 0) {
            lock.unlock();
            return condition(*this); // ended: nothing more will come
        }
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            lock.unlock();
            return condition(*this);
        }
    }
}

bool BotProcess::ended() const
{
    std::lock_guard lock(mutex_);
    // The count is also zero before start(), hence the test of pid_.
    return exit_.has_value() || (pid_ > 0 && openStreams_ == 0);
}

BotProcess::Exit BotProcess::reap()
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    Exit e;
    if (r == pid_) {
        e.exited = WIFEXITED(status);
        e.code = e.exited ? WEXITSTATUS(status) : -1;
        e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return e;
}

BotProcess::Exit BotProcess::wait(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so later calls return the stored result.
    if (exit_) {
        return *exit_;
    }
    // Never started: the default Exit, neither exited nor signalled.
    if (pid_ <= 0) {
        return Exit{};
    }
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return openStreams_ == 0; })) {
            // The mutex is released around the kill. The second wait has no limit.
            lock.unlock();
            ::kill(pid_, SIGKILL);
            lock.lock();
            changed_.wait(lock, [this] { return openStreams_ == 0; });
        }
    }
    Exit e = reap();
    std::lock_guard lock(mutex_);
    exit_ = e;
    return e;
}

void BotProcess::kill(int signal)
{
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, signal);
    }
}

std::string BotProcess::log() const
{
    std::string text = "---- " + name_ + ":";
    bool hidden = false;
    for (const std::string& a : arguments_) {
        text += " " + (hidden ? std::string("***") : a);
        // Set after the option itself is printed, so the argument that follows it is masked.
        hidden = a == "--password";
    }
    std::lock_guard lock(mutex_);
    if (exit_) {
        text += exit_->exited ? "\n     exit " + std::to_string(exit_->code)
                              : "\n     killed by signal " + std::to_string(exit_->signal);
    }
    text += "\n";
    for (const std::string& line : out_) {
        text += "  out| " + line + "\n";
    }
    for (const std::string& line : err_) {
        text += "  err| " + line + "\n";
    }
    return text;
}

} // namespace velmora::test::e2e
