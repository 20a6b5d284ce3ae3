#pragma once
// Runs the outside programs of the asset tools (sox, espeak-ng, lame, …): each job makes one output file by running
// its steps in order in a scratch folder of its own, several jobs at once. A job's product is kept in a cache folder
// under a stamp of its recipe (every argument of every step), so a build that asks for the same recipe again copies
// the file instead of running the programs: the build trees of several presets share one cache.
//
// Steps are argument vectors run without a shell; "{dir}" in an argument stands for the job's scratch folder.
//
// Thread safety: runJobs() starts and joins its own worker threads; call it from one thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

struct FileJob
{
    std::string output;                          // resource name of the file made, relative to the output folder
    std::vector<std::vector<std::string>> steps; // programs with their arguments, run in order
    std::string product;                         // file in the scratch folder that becomes the output
};

struct JobOptions
{
    std::filesystem::path outputRoot;
    std::filesystem::path cacheDir; // empty: no cache
    // Mixed into every stamp: the versions of the programs, so that a cache made by other versions is not reused.
    std::string stampSalt;
    int threads = 2;
};

struct JobReport
{
    int made = 0;                    // recipes run
    int fromCache = 0;               // copied from the cache
    std::vector<std::string> failed; // outputs that could not be made, with the step that failed
};

// The recipe's stamp: a 64-bit FNV-1a hash of every argument (the scratch folder's name left as "{dir}") and `salt`.
std::uint64_t recipeStamp(const FileJob& job, const std::string& salt = {});

// What a program prints for `argv` (standard output and error), its first 4 KiB; empty when it cannot run.
std::string programOutput(const std::vector<std::string>& argv);

// Runs one program to its end, its output discarded; true when it exited with status 0.
bool runProgram(const std::vector<std::string>& argv);

// Whether a program can be found on PATH.
bool programExists(const std::string& name);

JobReport runJobs(const std::vector<FileJob>& jobs, const JobOptions& options);

} // namespace assetgen
