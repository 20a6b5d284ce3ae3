// velmora-quillmar-sounds: makes every sound file of the card table at build time (speech, effects, music) with
// espeak-ng, sox and lame. Usage: velmora-quillmar-sounds [--cache DIR] [--jobs N] [--no-platform-click] OUTPUT.
// Exit 0 on success, 1 when a program is missing or a file cannot be made, 2 on a usage error.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/assetgen/CommandJobs.h"
#include "tools/quillmar/QuillmarSounds.h"

namespace {

int usage(int code)
{
    std::fprintf(code == 0 ? stdout : stderr,
                 "usage: velmora-quillmar-sounds [--cache DIR] [--jobs N] [--no-platform-click] OUTPUT_FOLDER\n"
                 "Makes the card table's sounds under OUTPUT_FOLDER with espeak-ng, sox and lame.\n"
                 "  --cache DIR           keep each file under the stamp of its recipe and reuse it\n"
                 "  --jobs N              programs run at once (default: the number of cores)\n"
                 "  --no-platform-click   leave out platform/sound/sound_button.mp3\n");
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    assetgen::JobOptions options;
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool platformClick = true;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            return usage(0);
        } else if (a == "--cache" && i + 1 < argc) {
            options.cacheDir = argv[++i];
        } else if (a == "--jobs" && i + 1 < argc) {
            options.threads = std::atoi(argv[++i]);
            if (options.threads < 1) {
                return usage(2);
            }
        } else if (a == "--no-platform-click") {
            platformClick = false;
        } else if (!a.empty() && a[0] != '-' && output.empty()) {
            output = a;
        } else {
            return usage(2);
        }
    }
    if (output.empty()) {
        return usage(2);
    }
    for (const char* program : {"espeak-ng", "sox", "lame"}) {
        if (!assetgen::programExists(program)) {
            std::fprintf(stderr, "velmora-quillmar-sounds: %s is not installed (scripts/install-deps installs it)\n",
                         program);
            return 1;
        }
    }
    options.outputRoot = output;
    // The same recipe gives other bytes with other versions of the programs (and of espeak-ng's voice data).
    options.stampSalt = assetgen::programOutput({"espeak-ng", "--version"}) +
                        assetgen::programOutput({"sox", "--version"}) + assetgen::programOutput({"lame", "--version"});
    const auto started = std::chrono::steady_clock::now();
    const auto report = assetgen::runJobs(quillmar::soundJobs(platformClick), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const auto& failure : report.failed) {
        std::fprintf(stderr, "velmora-quillmar-sounds: %s\n", failure.c_str());
    }
    std::printf("velmora-quillmar-sounds: %d made, %d from the cache, %zu failed in %.2f s\n", report.made,
                report.fromCache, report.failed.size(), seconds);
    return report.failed.empty() ? 0 : 1;
}
