// velmora-lobbyart: writes the pictures, the launch videos and the sounds of the login screen, the lobby and the
// room selection into the generated resources, at build time.
//
//   velmora-lobbyart OUTPUT_FOLDER [--cache DIR] [--pictures]
//
// The pictures run on the asset library's catalogue; the videos are made by FFmpeg's command-line tool from frames
// drawn here (MPEG-4 part 2 in an MP4 file, 24 frames a second, bit-exact flags so that a rebuild writes the same
// bytes); the sounds are recipes of the shared sound library (sox and lame), kept in the cache by their stamps.
// --pictures writes the pictures only (no outside programs).
// Exit status: 0 done, 1 a file could not be written or an outside program failed, 2 a usage error.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/assetgen/Catalogue.h"
#include "tools/assetgen/CommandJobs.h"
#include "tools/assetgen/SoundRecipes.h"
#include "tools/lobby/LobbyArt.h"
#include "tools/lobby/ServicesArt.h"

namespace {

namespace fs = std::filesystem;
using assetgen::sox;

struct Video
{
    const char* name;
    int width;
    int height;
};

// Visible width / height ≤ 1.5 plays the first, wider screens the second.
constexpr Video kVideos[] = {
    {"platform/video/launch_video_iphone.mp4", 720, 480},
    {"platform/video/launch_video_iphone586.mp4", 852, 480},
};
constexpr int kVideoFrames = 48;
constexpr int kVideoRate = 24;

// The lobby's music (a quiet pentatonic loop on a plucked string) and the splash's chime. The click and the close
// sound are the platform's (velmora-assetgen).
std::vector<assetgen::FileJob> lobbySounds()
{
    const char* notes[][2] = {{"0.5", "D4"}, {"0.5", "E4"}, {"0.5", "G4"}, {"0.5", "A4"}, {"1", "B4"}, {"0.5", "A4"},
                              {"0.5", "G4"}, {"1", "E4"},   {"0.5", "D4"}, {"0.5", "E4"}, {"1", "G4"}, {"1", "D4"}};
    std::vector<std::string> melody = {"-n", "-r", "44100", "-c", "1", "{dir}/a.wav"};
    bool first = true;
    for (const auto& n : notes) {
        if (!first) {
            melody.push_back(":");
        }
        first = false;
        melody.insert(melody.end(), {"synth", n[0], "pluck", n[1]});
    }
    std::vector<std::string> melodyStep = {"sox", "-R", "-V1"};
    melodyStep.insert(melodyStep.end(), melody.begin(), melody.end());
    assetgen::FileJob music = assetgen::effect(
        "platform/sound/background.mp3",
        {melodyStep, sox({"{dir}/a.wav", "{dir}/final.wav", "gain", "-16", "reverb", "40", "50", "60"})});
    assetgen::FileJob chime = assetgen::effect("platform/video/audio.mp3",
                                               {sox({"-n", "-r", "44100", "-c", "1", "{dir}/a.wav", "synth", "2.0",
                                                     "pluck", "A3", "pluck", "E4", "pluck", "A4"}),
                                                sox({"{dir}/a.wav", "-c", "1", "{dir}/final.wav", "remix", "-", "fade",
                                                     "q", "0.01", "2.0", "1.4", "gain", "-12", "reverb", "50"})});
    return {music, chime};
}

bool writeVideos(const fs::path& out, const fs::path& scratch)
{
    for (const Video& v : kVideos) {
        const fs::path frames = scratch / fs::path(v.name).stem();
        std::error_code ec;
        fs::remove_all(frames, ec);
        fs::create_directories(frames, ec);
        const engine::Image back = lobbyart::landscape(v.width, v.height, 0.0f, false);
        for (int f = 0; f < kVideoFrames; ++f) {
            char file[32];
            std::snprintf(file, sizeof file, "f%03d.png", f);
            const float t = static_cast<float>(f) / static_cast<float>(kVideoFrames - 1);
            if (!lobbyart::launchFrame(back, t).savePng((frames / file).string())) {
                std::fprintf(stderr, "velmora-lobbyart: cannot write a frame in %s\n", frames.string().c_str());
                return false;
            }
        }
        const fs::path target = out / v.name;
        fs::create_directories(target.parent_path(), ec);
        const std::vector<std::string> ffmpeg = {"ffmpeg",
                                                 "-nostdin",
                                                 "-y",
                                                 "-loglevel",
                                                 "error",
                                                 "-framerate",
                                                 std::to_string(kVideoRate),
                                                 "-i",
                                                 (frames / "f%03d.png").string(),
                                                 "-c:v",
                                                 "mpeg4",
                                                 "-q:v",
                                                 "4",
                                                 "-pix_fmt",
                                                 "yuv420p",
                                                 "-threads",
                                                 "1",
                                                 "-map_metadata",
                                                 "-1",
                                                 "-fflags",
                                                 "+bitexact",
                                                 "-flags:v",
                                                 "+bitexact",
                                                 target.string()};
        if (!assetgen::runProgram(ffmpeg)) {
            std::fprintf(stderr, "velmora-lobbyart: ffmpeg could not make %s\n", target.string().c_str());
            return false;
        }
        fs::remove_all(frames, ec);
    }
    std::printf("velmora-lobbyart: %zu launch videos\n", std::size(kVideos));
    return true;
}

void usage(std::FILE* out)
{
    std::fprintf(out, "usage: velmora-lobbyart OUTPUT_FOLDER [--cache DIR] [--pictures]\n"
                      "Writes the login, lobby and room-selection pictures, the launch videos (ffmpeg) and the\n"
                      "lobby's sounds (sox, lame) under OUTPUT_FOLDER.\n"
                      "  --cache DIR   keep each sound under the stamp of its recipe and reuse it\n"
                      "  --pictures    the pictures only\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, cache;
    bool picturesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--pictures") {
            picturesOnly = true;
        } else if (arg == "--cache" && i + 1 < argc) {
            cache = argv[++i];
        } else if (out.empty() && !arg.empty() && arg[0] != '-') {
            out = arg;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (out.empty()) {
        usage(stderr);
        return 2;
    }
    assetgen::Catalogue catalogue;
    for (lobbyart::Picture& p : lobbyart::lobbyPictures()) {
        catalogue.picture(p.name, std::move(p.draw));
    }
    // The service dialogs' pictures and atlases (ServicesArt).
    for (lobbyart::ServicePicture& p : lobbyart::servicePictures()) {
        catalogue.picture(p.name, std::move(p.draw));
    }
    for (auto& [name, text] : lobbyart::serviceAtlases()) {
        catalogue.text(name, [text = text] { return text; });
    }
    assetgen::Catalogue::Options options;
    options.quiet = true;
    const assetgen::Catalogue::Report report = catalogue.run(out, options);
    std::printf("velmora-lobbyart: %d pictures in %s, %d failed\n", report.jobs, out.c_str(), report.failed);
    if (report.failed > 0) {
        return 1;
    }
    if (picturesOnly) {
        return 0;
    }
    const std::vector<std::string> missing = assetgen::missingSoundPrograms();
    if (!missing.empty()) {
        for (const std::string& program : missing) {
            std::fprintf(stderr, "velmora-lobbyart: the program %s is missing (scripts/install-deps)\n",
                         program.c_str());
        }
        return 1;
    }
    const fs::path scratch = fs::path(out).parent_path() / "lobbyart-scratch";
    bool ok = writeVideos(out, scratch);
    const assetgen::JobReport sounds = assetgen::runJobs(lobbySounds(), assetgen::soundJobOptions(out, cache, 2));
    ok = ok && sounds.failed.empty();
    for (const std::string& f : sounds.failed) {
        std::fprintf(stderr, "velmora-lobbyart: %s\n", f.c_str());
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
