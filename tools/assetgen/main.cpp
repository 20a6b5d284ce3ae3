// velmora-assetgen: makes the platform's and the gallery's resources at build time (pictures, bitmap fonts, scene
// files written by code, sounds), so that the repository holds no large binaries. The build runs it into the build
// tree (target velmora_assets), where the file loader finds the files after the resources of the source tree.
//
//   velmora-assetgen OUTPUT_FOLDER [--cache DIR] [--jobs N] [--only PREFIX] [--list] [--quiet]
//
// Exit status: 0 every file written; 1 a job failed or a sound program is missing (each reported on standard error);
// 2 a usage error.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/assetgen/Catalogue.h"
#include "tools/assetgen/Generators.h"
#include "tools/assetgen/SoundRecipes.h"

namespace {

void usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: velmora-assetgen OUTPUT_FOLDER [--cache DIR] [--jobs N] [--only PREFIX] [--list] [--quiet]\n"
                 "\n"
                 "Makes the platform's and the gallery's generated resources under OUTPUT_FOLDER.\n"
                 "  --cache DIR    keep each sound under the stamp of its recipe and reuse it\n"
                 "  --jobs N       worker threads (default: one per core, at most 8)\n"
                 "  --only PREFIX  only the files whose name starts with PREFIX (e.g. platform/res/)\n"
                 "  --list         print the files' names and exit\n"
                 "  --quiet        no line per picture, only the summary and failures\n"
                 "Exit status: 0 done, 1 a file could not be made, 2 usage error.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, cache;
    assetgen::Catalogue::Options options;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--jobs" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
            if (options.threads <= 0 || options.threads > 64) {
                usage(stderr);
                return 2;
            }
        } else if (arg == "--cache" && i + 1 < argc) {
            cache = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            usage(stderr);
            return 2;
        }
    }
    assetgen::Catalogue catalogue;
    assetgen::addPlatformAssets(catalogue);
    assetgen::addGalleryAssets(catalogue);
    std::vector<assetgen::FileJob> sounds;
    for (auto& job : assetgen::platformSounds()) {
        if (job.output.rfind(options.only, 0) == 0) {
            sounds.push_back(std::move(job));
        }
    }
    if (list) {
        for (const auto& name : catalogue.names()) {
            std::printf("%s\n", name.c_str());
        }
        for (const auto& job : sounds) {
            std::printf("%s\n", job.output.c_str());
        }
        return 0;
    }
    if (out.empty()) {
        usage(stderr);
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    int failed = 0;
    if (!sounds.empty()) {
        for (const auto& program : assetgen::missingSoundPrograms()) {
            std::fprintf(stderr, "velmora-assetgen: %s is not installed (scripts/install-deps installs it)\n",
                         program.c_str());
            ++failed;
        }
    }
    // The sounds' programs run on their own threads while the pictures are drawn.
    assetgen::JobReport soundReport;
    std::thread soundWorker;
    if (!sounds.empty() && failed == 0) {
        soundWorker =
            std::thread([&] { soundReport = assetgen::runJobs(sounds, assetgen::soundJobOptions(out, cache, 2)); });
    }
    const auto report = catalogue.run(out, options);
    if (soundWorker.joinable()) {
        soundWorker.join();
    }
    for (const auto& failure : soundReport.failed) {
        std::fprintf(stderr, "velmora-assetgen: %s\n", failure.c_str());
    }
    failed += report.failed + static_cast<int>(soundReport.failed.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr,
                 "velmora-assetgen: %d picture and file job(s), %d sound(s) made, %d from the cache; %d failed; "
                 "%.1f KB of pictures in %s; %.2f s\n",
                 report.jobs, soundReport.made, soundReport.fromCache, failed,
                 static_cast<double>(report.bytes) / 1024.0, out.c_str(), seconds);
    return failed == 0 ? 0 : 1;
}
