#pragma once
// Recipes for sounds made at build time with outside programs, as jobs for tools/assetgen/CommandJobs.h:
//
//   sox        effects and music synthesised from tones and noise (-R: repeatable dither, so a recipe gives the
//              same bytes every time with the same sox)
//   espeak-ng  speech in Mandarin (the cmn voice, read from tone-numbered pinyin so every syllable keeps its tone),
//              a male and a female variant, shaped by sox
//   lame       the MP3 the client loads (SDL_mixer picks its decoder by the file's extension, so a ".mp3" must be
//              one): constant bit rate, no ReplayGain pass, no ID3 tag, so the bytes are a function of the samples
//
// Every recipe is a FileJob whose steps end in "{dir}/out.mp3". soundJobOptions() salts the cache stamps with the
// programs' versions, so a cache made by other versions is not reused.
//
// Thread safety: pure functions.

#include <initializer_list>
#include <string>
#include <vector>

#include "tools/assetgen/CommandJobs.h"

namespace assetgen {

using Args = std::vector<std::string>;

// sox with repeatable dither and noise and only its error messages.
Args sox(std::initializer_list<std::string> args);
// lame from "{dir}/final.wav" to "{dir}/out.mp3" at `kbps`, mono or stereo.
Args lame(const std::string& kbps, bool mono);

// A short effect: steps that write "{dir}/final.wav", then encoded mono at 64 kbit/s.
FileJob effect(const std::string& output, std::vector<Args> steps);

struct Voice
{
    std::string variant; // espeak-ng voice variant: "m3", "f3", …
    int speed = 150;     // words per minute
    int pitch = 50;      // 0–99
    int colour = 2500;   // equaliser centre in Hz: a brighter (higher) or darker voice
};
Voice maleVoice();
Voice femaleVoice();

// A spoken phrase (tone-numbered pinyin, "hu2 pai2"), trimmed of silence, levelled at −2 dBFS, 48 kbit/s mono.
FileJob speech(const std::string& output, const std::string& pinyin, const Voice& voice);

// The programs every recipe needs; the names of those missing (empty: all there).
std::vector<std::string> missingSoundPrograms();
// Options for runJobs with the stamps salted by the programs' versions.
JobOptions soundJobOptions(const std::filesystem::path& output, const std::filesystem::path& cache, int threads);

} // namespace assetgen
