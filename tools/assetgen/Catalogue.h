#pragma once
// The list of everything a generator program makes in-process, and the runner that makes it: each job (a picture,
// an atlas with its frames, a bitmap font, a scene file) is a function that writes through an Output. Jobs run on
// several threads and in any order, so a job depends on nothing another writes; every job is deterministic (fixed
// seeds, no clock), so two runs write the same bytes. Files made by outside programs (sounds) go through
// tools/assetgen/CommandJobs.h, which caches them by recipe.
//
// Thread safety: add() before run(), on one thread; run() calls the jobs from its worker threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "tools/assetgen/Output.h"

namespace assetgen {

class Catalogue
{
public:
    using Job = std::function<bool(Output&)>;

    // `name` is the job's main file (or its group's name): the --only filter and the log show it.
    void add(std::string name, Job job);
    // A picture written as a PNG under its resource name.
    void picture(std::string name, std::function<engine::Image()> draw);
    // A text file (JSON) under its resource name.
    void text(std::string name, std::function<std::string()> content);

    struct Options
    {
        int threads = 0;    // 0: one per core, at most 8
        std::string only;   // run only jobs whose name starts with this
        bool quiet = false; // no line per job
    };
    struct Report
    {
        int jobs = 0; // run
        int failed = 0;
        std::size_t files = 0;
        std::uintmax_t bytes = 0;
        double seconds = 0;
    };
    Report run(const std::filesystem::path& root, const Options& options) const;

    std::vector<std::string> names() const;

private:
    struct Entry
    {
        std::string name;
        Job job;
    };
    std::vector<Entry> entries_;
};

} // namespace assetgen
