// velmora-assetgen: makes the platform's and the gallery's resources at build time (pictures, atlases, bitmap fonts,
// scene files written by code, sounds), so that the repository holds no large binaries. The build runs it into the
// build tree (target velmora_assets), where the file loader finds the files after the resources of the source tree.
//
//   velmora-assetgen OUTPUT_FOLDER [--jobs N] [--only PREFIX] [--list] [--quiet]
//
// Exit status: 0 every file written; 1 a job failed (each failure is reported on standard error); 2 a usage error.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/assetgen/Catalogue.h"
#include "tools/assetgen/Generators.h"

namespace {

void usage(std::FILE* out)
{
    std::fprintf(out, "usage: velmora-assetgen OUTPUT_FOLDER [--jobs N] [--only PREFIX] [--list] [--quiet]\n"
                      "\n"
                      "Makes the generated resources of the client under OUTPUT_FOLDER.\n"
                      "  --jobs N       worker threads (default: one per core, at most 8)\n"
                      "  --only PREFIX  only the jobs whose name starts with PREFIX (e.g. platform/res/)\n"
                      "  --list         print the jobs' names and exit\n"
                      "  --quiet        no line per job, only the summary and failures\n"
                      "Exit status: 0 done, 1 a job failed, 2 usage error.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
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
    if (list) {
        for (const auto& name : catalogue.names()) {
            std::printf("%s\n", name.c_str());
        }
        return 0;
    }
    if (out.empty()) {
        usage(stderr);
        return 2;
    }
    const auto report = catalogue.run(out, options);
    std::fprintf(stderr, "velmora-assetgen: %d job(s), %d failed; %zu files, %.1f KB in %s; %.2f s\n", report.jobs,
                 report.failed, report.files, static_cast<double>(report.bytes) / 1024.0, out.c_str(), report.seconds);
    return report.failed == 0 ? 0 : 1;
}
