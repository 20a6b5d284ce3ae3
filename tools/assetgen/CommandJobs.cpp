/*
 * Makes files by running outside programs, and keeps the products in a cache keyed by a hash of
 * their recipe. For each job a worker first tries the cache; failing that, it runs the steps in
 * its own scratch folder, copies the product to its destination and then into the cache. Every
 * program goes through spawn, which reports anything but a normal exit as -1. Workers share only
 * the job counter, the mutex-guarded report and the cache folder.
 */
#include "tools/assetgen/CommandJobs.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. spawn passes it on so that children inherit the
// environment.
extern char** environ;

namespace assetgen {

namespace fs = std::filesystem;

namespace {

std::string expand(const std::string& arg, const std::string& dir)
{
    std::string out = arg;
    // The search resumes after the inserted path, so a path that itself contains the marker cannot
    // cause endless replacement. With dir "/tmp/w", "{dir}/a.wav" becomes "/tmp/w/a.wav".
    for (std::size_t at = out.find("{dir}"); at != std::string::npos; at = out.find("{dir}", at + dir.size())) {
        out.replace(at, 5, dir);
    }
    return out;
}

// Runs argv with its standard output and error going to `log` (appended); the exit status, or -1.
int spawn(const std::vector<std::string>& argv, const std::string& log)
{
    if (argv.empty()) {
        return -1;
    }
    std::vector<char*> args;
    for (const auto& a : argv) {
        // The pointers refer to argv's own strings, which must stay unchanged until the spawn call
        // returns. posix_spawnp merely wants a non-const pointer type.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null so that a program waiting for input gets end of file at once. The
    // actions run in the order added: output must be redirected to the log before error output is
    // made a copy of it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait, in which case it is simply repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string lastLines(const fs::path& log)
{
    std::ifstream in(log);
    std::string line, text;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    // Starts at the third line from the end: with 10 lines, at index 7. A log that cannot be read
    // gives an empty text.
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        text += " | " + lines[i];
    }
    return text;
}

bool copyInto(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // Copy to a temporary name first, so a reader never sees half a file and a failed copy leaves nothing behind. The
    // name is the copy's own: two jobs of one recipe share a cache file and may copy into it at the same time.
    static std::atomic<unsigned> serial{0};
    const fs::path tmp = to.string() + ".part" + std::to_string(::getpid()) + "." + std::to_string(serial++);
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(tmp, to, ec);
    }
    if (ec) {
        // This call overwrites ec, so the failure is returned explicitly and not derived from ec
        // afterwards.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

// An FNV-1a hash over the steps, product and salt. Arguments are hashed before {dir} is expanded,
// so the scratch path does not change the stamp. The output name is left out, which lets jobs with
// the same recipe share one cached file.
std::uint64_t recipeStamp(const FileJob& job, const std::string& salt)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](const std::string& s) {
        for (const unsigned char c : s) {
            h = (h ^ c) * 0x100000001b3ull;
        }
        // Without this, the arguments "ab", "c" and "a", "bc" would feed the same bytes to the
        // hash.
        h = (h ^ 0xFFu) * 0x100000001b3ull; // separates the arguments
    };
    for (const auto& step : job.steps) {
        for (const auto& a : step) {
            mix(a);
        }
        // Marks the end of a step, so one step with two arguments differs from two steps with one
        // each.
        mix("\x01");
    }
    mix(job.product);
    mix(salt);
    return h;
}

std::string programOutput(const std::vector<std::string>& argv)
{
    std::error_code ec;
    const fs::path log = fs::temp_directory_path(ec) / ("velmora-version-" + std::to_string(::getpid()) + ".txt");
    // spawn appends to its log, so a leftover file would put old text before the new. The name
    // depends only on the process, so calls must not overlap.
    fs::remove(log, ec);
    spawn(argv, log.string());
    std::ifstream in(log, std::ios::binary);
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to what was read; output beyond 4096 bytes is dropped. The exit status is
    // ignored, so a failing program still returns its text.
    text.resize(static_cast<std::size_t>(in.gcount()));
    fs::remove(log, ec);
    return text;
}

bool runProgram(const std::vector<std::string>& argv)
{
    return spawn(argv, "/dev/null") == 0;
}

bool programExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty PATH entries are passed over, so the current folder is not searched through them.
        if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

JobReport runJobs(const std::vector<FileJob>& jobs, const JobOptions& options)
{
    JobReport report;
    std::mutex mutex;
    std::atomic<std::size_t> next{0};
    std::error_code ec;
    const fs::path scratchRoot = fs::temp_directory_path(ec) / ("velmora-jobs-" + std::to_string(::getpid()));
    if (!options.cacheDir.empty()) {
        fs::create_directories(options.cacheDir, ec);
    }

    const auto work = [&](int worker) {
        // One folder per worker keeps simultaneous jobs from overwriting each other's intermediate
        // files.
        const fs::path dir = scratchRoot / std::to_string(worker);
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const FileJob& job = jobs[i];
            const fs::path out = options.outputRoot / job.output;
            // Sixteen hex digits and the terminating null.
            char stamp[17];
            std::snprintf(stamp, sizeof stamp, "%016llx",
                          static_cast<unsigned long long>(recipeStamp(job, options.stampSalt)));
            const fs::path cached =
                options.cacheDir.empty()
                    ? fs::path()
                    : options.cacheDir / (std::string(stamp) + fs::path(job.product).extension().string());
            std::error_code e;
            // If the copy from the cache fails, control falls through and the product is made
            // afresh.
            if (!cached.empty() && fs::is_regular_file(cached, e) && copyInto(cached, out)) {
                std::lock_guard lock(mutex);
                ++report.fromCache;
                continue;
            }
            // Emptied before each job, so a file left by the previous one cannot pass as this
            // job's product, and the log starts anew.
            fs::remove_all(dir, e);
            fs::create_directories(dir, e);
            const fs::path log = dir / "log.txt";
            std::string failure;
            for (const auto& step : job.steps) {
                std::vector<std::string> argv;
                for (const auto& a : step) {
                    argv.push_back(expand(a, dir.string()));
                }
                // The first failing step ends the job, since later steps may need its files. The
                // message carries the end of the log shared by the steps.
                if (spawn(argv, log.string()) != 0) {
                    failure = job.output + ": " + (argv.empty() ? std::string("(empty step)") : argv[0]) + " failed" +
                              lastLines(log);
                    break;
                }
            }
            const fs::path product = dir / job.product;
            if (failure.empty() && !copyInto(product, out)) {
                failure = job.output + ": cannot write the file";
            }
            if (failure.empty() && !cached.empty()) {
                copyInto(product, cached); // a cache that cannot be written only costs time
            }
            std::lock_guard lock(mutex);
            if (failure.empty()) {
                ++report.made;
            } else {
                report.failed.push_back(failure);
            }
        }
    };
    // A count of zero or less still gives one worker. The calling thread only waits.
    const int threads = std::clamp(options.threads, 1, 64);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work, t);
    }
    for (auto& t : pool) {
        t.join();
    }
    // Safe to remove only after the joins, when no worker is still using its folder.
    fs::remove_all(scratchRoot, ec);
    // Workers finish in varying order; sorting makes the list of failures repeatable.
    std::sort(report.failed.begin(), report.failed.end());
    return report;
}

} // namespace assetgen
