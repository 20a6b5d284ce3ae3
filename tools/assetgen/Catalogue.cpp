/*
 * Keeps named jobs in the order they were added and runs those that match a name prefix. Workers,
 * including the calling thread, take jobs from a shared counter, give each its own Output, and add
 * the outcome to one report under a mutex. They hold pointers into the entry list, so nothing may
 * be added until run returns.
 */
#include "tools/assetgen/Catalogue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace assetgen {

void Catalogue::add(std::string name, Job job)
{
    entries_.push_back({std::move(name), std::move(job)});
}

void Catalogue::picture(std::string name, std::function<engine::Image()> draw)
{
    // Copied before the name is moved into add, because the job still needs it when it runs later.
    std::string file = name;
    add(std::move(name), [file, draw = std::move(draw)](Output& out) { return out.writePng(file, draw()); });
}

void Catalogue::text(std::string name, std::function<std::string()> content)
{
    std::string file = name;
    add(std::move(name), [file, content = std::move(content)](Output& out) { return out.writeText(file, content()); });
}

std::vector<std::string> Catalogue::names() const
{
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        out.push_back(e.name);
    }
    return out;
}

Catalogue::Report Catalogue::run(const std::filesystem::path& root, const Options& options) const
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<const Entry*> todo;
    for (const auto& e : entries_) {
        // True when the name starts with the filter; an empty filter matches every job.
        if (e.name.rfind(options.only, 0) == 0) {
            todo.push_back(&e);
        }
    }
    // hardware_concurrency may return 0 when the count is unknown, and the clamp raises that to 1.
    int threads = options.threads > 0 ? options.threads
                                      : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Extra threads would find no work: 8 threads for 3 jobs become 3. The outer max keeps the
    // count at 1 for an empty list.
    threads = std::max(1, std::min<int>(threads, static_cast<int>(todo.size())));

    Report report;
    std::mutex mutex;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < todo.size(); i = next++) {
            const Entry& e = *todo[i];
            const auto t0 = std::chrono::steady_clock::now();
            Output out(root, e.name);
            bool ok = e.job(out) && out.failure().empty();
            // A job that claims success without writing a file is counted as failed.
            if (ok && out.written().empty()) {
                out.fail("wrote nothing");
                ok = false;
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // Taken only after the job has finished, so jobs run in parallel while the totals and
            // log lines are serialised. Files written by a failed job are counted too.
            std::lock_guard lock(mutex);
            ++report.jobs;
            report.files += out.written().size();
            report.bytes += out.bytes();
            if (!ok) {
                ++report.failed;
                std::fprintf(stderr, "velmora-assetgen: %s: %s\n", e.name.c_str(),
                             out.failure().empty() ? "failed" : out.failure().c_str());
            } else if (!options.quiet) {
                std::fprintf(stderr, "velmora-assetgen: %-56s %3zu file(s) %8.1f KB %7.1f ms\n", e.name.c_str(),
                             out.written().size(), static_cast<double>(out.bytes()) / 1024.0, ms);
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is the first worker.
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    worker();
    for (auto& t : pool) {
        t.join();
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

} // namespace assetgen
