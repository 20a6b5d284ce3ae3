#include "tools/quillmar/QuillmarSounds.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "tools/assetgen/SoundRecipes.h"

namespace quillmar {

namespace {

// The shared recipes (tools/assetgen/SoundRecipes.h): sox with repeatable dither, lame without ReplayGain or a tag,
// effects encoded at 64 kbit/s mono.
using assetgen::Args;
using assetgen::effect;
using assetgen::FileJob;
using assetgen::lame;
using assetgen::sox;

Args append(Args a, const Args& more)
{
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// ---------------------------------------------------------------------------------------------------------------------
// Speech
// ---------------------------------------------------------------------------------------------------------------------

struct Voice
{
    const char* folder;  // "Boy/PTH/", …
    const char* variant; // espeak-ng voice variant
    const char* speed;   // words per minute
    const char* pitch;   // 0–99
    const char* shift;   // sox pitch shift in cents after speaking ("0": none)
    const char* colour;  // sox equaliser centre in Hz: a brighter or darker voice
};

// Two speakers, two voice types each. The second type speaks slower, in another register and with a warmer colour, so
// the two settings are told apart by ear like two recordings.
constexpr Voice kVoices[] = {
    {"Boy/PTH/", "m3", "150", "40", "0", "2500"},
    {"Boy/YXH/", "m7", "132", "30", "-60", "900"},
    {"Girl/PTH/", "f3", "155", "68", "0", "3000"},
    {"Girl/YXH/", "f5", "138", "80", "80", "1200"},
};

struct Phrase
{
    std::string file; // without the folder
    std::string pinyin;
};

std::vector<Phrase> phrases()
{
    std::vector<Phrase> list = {
        {"chi.mp3", "chi1"},
        {"chiluo.mp3", "chi1 luo4"},
        {"peng.mp3", "peng4"},
        {"pengsanda.mp3", "peng4 san1 da4"},
        {"pengsiqing.mp3", "peng4 si4 qing1"},
        {"sao.mp3", "sao3"},
        {"saosanda.mp3", "sao3 san1 da4"},
        {"saosiqing.mp3", "sao3 si4 qing1"},
        {"pao.mp3", "pao3"},
        {"tilong.mp3", "ti2 long2"},
        {"baojing.mp3", "bao4 jing3"},
        {"tianhu.mp3", "tian1 hu2"},
        {"dihu.mp3", "di4 hu2"},
        {"penghu.mp3", "peng4 hu2"},
        {"saohu.mp3", "sao3 hu2"},
        {"paohu.mp3", "pao3 hu2"},
        {"shuanglong.mp3", "shuang1 long2 hu2"},
        {"hupai.mp3", "hu2 pai2"},
    };
    // The cards by byte: 0x01–0x0A the small cards (小一 … 小十), 0x11–0x1A the big ones (大壹 … 大拾); the names
    // say the form, as the two forms sound the same otherwise.
    static const char* const numbers[10] = {"yi1", "er4", "san1", "si4", "wu3", "liu4", "qi1", "ba1", "jiu3", "shi2"};
    for (int big = 0; big < 2; ++big) {
        for (int v = 1; v <= 10; ++v) {
            char file[16];
            std::snprintf(file, sizeof file, "0x%02x.mp3", (big ? 0x10 : 0) + v);
            list.push_back({file, std::string(big ? "da4 " : "xiao3 ") + numbers[v - 1]});
        }
    }
    return list;
}

FileJob speech(const Voice& voice, const Phrase& phrase)
{
    FileJob job;
    job.output = std::string("Quillmar/Audio/") + voice.folder + phrase.file;
    job.product = "out.mp3";
    job.steps.push_back({"espeak-ng", "-v", std::string("cmn-latn-pinyin+") + voice.variant, "-s", voice.speed, "-p",
                         voice.pitch, "-w", "{dir}/voice.wav", phrase.pinyin});
    // Trim the silence espeak leaves at both ends, shape the colour, level the peak at −2 dBFS (speech is the loudest
    // sound of the table), and leave 20 ms before and 60 ms after the word.
    Args shape = sox({"{dir}/voice.wav",
                      "-r",
                      "22050",
                      "{dir}/final.wav",
                      "silence",
                      "1",
                      "0.01",
                      "0.5%",
                      "reverse",
                      "silence",
                      "1",
                      "0.01",
                      "0.5%",
                      "reverse",
                      "highpass",
                      "90",
                      "equalizer",
                      voice.colour,
                      "1.2q",
                      "3"});
    if (std::string(voice.shift) != "0") {
        shape = append(shape, {"pitch", voice.shift});
    }
    shape = append(shape, {"gain", "-n", "-2", "pad", "0.02", "0.06"});
    job.steps.push_back(shape);
    job.steps.push_back(lame("48", true));
    return job;
}

// ---------------------------------------------------------------------------------------------------------------------
// Effects: short and soft, peaks well below the speech
// ---------------------------------------------------------------------------------------------------------------------

// A wooden "tock": a fast falling chirp over a breath of noise.
FileJob click(const std::string& name)
{
    return effect(name, {
                            sox({"-n", "-r", "44100", "-c", "1", "{dir}/a.wav", "synth", "0.05", "sine", "1500-650",
                                 "fade", "q", "0.001", "0.05", "0.045"}),
                            sox({"-n", "-r", "44100", "-c", "1", "{dir}/b.wav", "synth", "0.02", "pinknoise",
                                 "highpass", "2000", "fade", "q", "0.001", "0.02", "0.018", "gain", "-12"}),
                            sox({"-m", "{dir}/a.wav", "{dir}/b.wav", "{dir}/final.wav", "gain", "-n", "-10"}),
                        });
}

// The card slap of a card turned up from the wall: a dull thump and a crisp edge.
FileJob slap(const std::string& name)
{
    return effect(name,
                  {
                      sox({"-n", "-r", "44100", "-c", "1", "{dir}/a.wav", "synth", "0.09", "brownnoise", "lowpass",
                           "1800", "fade", "q", "0.001", "0.09", "0.08"}),
                      sox({"-n", "-r", "44100", "-c", "1", "{dir}/b.wav", "synth", "0.07", "sine", "220-90", "fade",
                           "q", "0.001", "0.07", "0.065"}),
                      sox({"-n", "-r", "44100", "-c", "1", "{dir}/c.wav", "synth", "0.015", "whitenoise", "highpass",
                           "3000", "fade", "q", "0.001", "0.015", "0.012", "gain", "-6"}),
                      sox({"-m", "{dir}/a.wav", "{dir}/b.wav", "{dir}/c.wav", "{dir}/final.wav", "gain", "-n", "-8"}),
                  });
}

// The swish of a dealt card sliding over the felt.
FileJob swish(const std::string& name)
{
    return effect(name, {
                            sox({"-n", "-r", "44100", "-c", "1", "{dir}/final.wav", "synth", "0.16", "pinknoise",
                                 "sinc", "1800-7000", "fade", "h", "0.04", "0.16", "0.1", "gain", "-n", "-14"}),
                        });
}

// Three coins landing: pairs of inharmonic partials that ring briefly, a little apart in time and pitch.
FileJob coins(const std::string& name)
{
    std::vector<Args> steps;
    const char* partials[3][2] = {{"3150", "4720"}, {"3520", "5280"}, {"2940", "4410"}};
    const char* starts[3] = {"0", "0.07", "0.16"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        steps.push_back(sox({"-n", "-r", "44100", "-c", "1", "{dir}/l" + n + ".wav", "synth", "0.22", "sine",
                             partials[i][0], "fade", "q", "0.001", "0.22", "0.21"}));
        steps.push_back(sox({"-n", "-r", "44100", "-c", "1", "{dir}/h" + n + ".wav", "synth", "0.12", "sine",
                             partials[i][1], "fade", "q", "0.001", "0.12", "0.11", "gain", "-5"}));
        steps.push_back(
            sox({"-m", "{dir}/l" + n + ".wav", "{dir}/h" + n + ".wav", "{dir}/c" + n + ".wav", "pad", starts[i], "0"}));
    }
    steps.push_back(sox({"-m", "{dir}/c0.wav", "{dir}/c1.wav", "{dir}/c2.wav", "{dir}/final.wav", "gain", "-n", "-9"}));
    return effect(name, std::move(steps));
}

// A plucked phrase (notes with their lengths in seconds, "r" a rest), with a little room around it.
FileJob phrase(const std::string& name, const std::vector<std::pair<std::string, std::string>>& notes,
               const std::string& level)
{
    Args melody = sox({"-n", "-r", "44100", "-c", "1", "{dir}/m.wav"});
    bool first = true;
    for (const auto& [note, length] : notes) {
        if (!first) {
            melody.push_back(":");
        }
        first = false;
        if (note == "r") {
            melody = append(melody, {"synth", length, "sine", "20", "vol", "0"});
        } else {
            melody = append(melody, {"synth", length, "pluck", note, "fade", "q", "0.003", length, "0.03"});
        }
    }
    return effect(name, {melody, sox({"{dir}/m.wav", "{dir}/final.wav", "pad", "0", "0.6", "reverb", "35", "50", "70",
                                      "gain", "-n", level})});
}

// A soft gong for a drawn round: two low partials with a slow shimmer.
FileJob gong(const std::string& name)
{
    return effect(name, {
                            sox({"-n", "-r", "44100", "-c", "1", "{dir}/a.wav", "synth", "1.6", "sine", "146.8", "fade",
                                 "q", "0.01", "1.6", "1.5"}),
                            sox({"-n", "-r", "44100", "-c", "1", "{dir}/b.wav", "synth", "1.2", "sine", "233", "fade",
                                 "q", "0.01", "1.2", "1.15", "gain", "-6"}),
                            sox({"-m", "{dir}/a.wav", "{dir}/b.wav", "{dir}/final.wav", "tremolo", "4.5", "25",
                                 "reverb", "40", "gain", "-n", "-9"}),
                        });
}

// ---------------------------------------------------------------------------------------------------------------------
// Background music: a quiet loop in C major pentatonic, a plucked melody and its answer over a slow bass, 51.2 s
// (16 bars of 4 beats at 75 beats a minute)
// ---------------------------------------------------------------------------------------------------------------------

FileJob music()
{
    constexpr double beat = 0.8;
    struct Note
    {
        const char* pitch; // "r": rest
        double beats;
    };
    static const Note melody[] = {
        {"E5", 1}, {"G5", 0.5}, {"A5", 0.5}, {"G5", 1}, {"E5", 1}, // bar 1
        {"D5", 1}, {"E5", 0.5}, {"D5", 0.5}, {"C5", 2},            // bar 2
        {"A4", 1}, {"C5", 0.5}, {"D5", 0.5}, {"E5", 1}, {"G5", 1}, // bar 3
        {"A5", 1}, {"G5", 0.5}, {"E5", 0.5}, {"D5", 2},            // bar 4
        {"E5", 1}, {"G5", 0.5}, {"A5", 0.5}, {"C6", 1}, {"A5", 1}, // bar 5
        {"G5", 1}, {"E5", 0.5}, {"D5", 0.5}, {"E5", 2},            // bar 6
        {"D5", 1}, {"E5", 0.5}, {"G5", 0.5}, {"E5", 1}, {"D5", 1}, // bar 7
        {"C5", 3}, {"r", 1},                                       // bar 8
    };
    static const Note bass[] = {
        {"C3", 2}, {"G3", 2}, {"G2", 2}, {"D3", 2}, {"A2", 2}, {"E3", 2}, {"D3", 2}, {"A3", 2}, {"C3", 2}, {"G3", 2},
        {"E3", 2}, {"A3", 2}, {"D3", 2}, {"G3", 2}, {"C3", 4}, {"A2", 2}, {"E3", 2}, {"C3", 2}, {"G3", 2}, {"A2", 2},
        {"E3", 2}, {"D3", 2}, {"A3", 2}, {"C3", 2}, {"G3", 2}, {"G2", 2}, {"D3", 2}, {"A2", 2}, {"E3", 2}, {"C3", 4},
    };
    const auto line = [&](const Note* notes, std::size_t n, const std::string& file, const std::string& gain) {
        Args a = sox({"-n", "-r", "44100", "-c", "1", file});
        for (std::size_t i = 0; i < n; ++i) {
            char length[16];
            std::snprintf(length, sizeof length, "%.3f", notes[i].beats * beat);
            if (i > 0) {
                a.push_back(":");
            }
            if (std::string(notes[i].pitch) == "r") {
                a = append(a, {"synth", length, "sine", "20", "vol", "0"});
            } else {
                a = append(
                    a, {"synth", length, "pluck", notes[i].pitch, "fade", "q", "0.004", length, "0.05", "gain", gain});
            }
        }
        return a;
    };
    FileJob job;
    job.output = "Quillmar/Audio/background.mp3";
    job.product = "out.mp3";
    job.steps.push_back(line(melody, std::size(melody), "{dir}/melody.wav", "0"));
    job.steps.push_back(line(bass, std::size(bass), "{dir}/bass.wav", "-4"));
    // Mixed, warmed (the pluck is bright), widened with a stereo room, and kept quiet: the table plays it at 0.1.
    job.steps.push_back(sox({"-m",
                             "{dir}/melody.wav",
                             "{dir}/bass.wav",
                             "-c",
                             "2",
                             "{dir}/mix.wav",
                             "lowpass",
                             "5000",
                             "reverb",
                             "-w",
                             "50",
                             "50",
                             "90",
                             "gain",
                             "-n",
                             "-6",
                             "fade",
                             "q",
                             "0.02",
                             "51.2",
                             "0.4"}));
    job.steps.push_back(sox({"{dir}/mix.wav", "{dir}/final.wav", "trim", "0", "51.2"}));
    job.steps.push_back(lame("96", false));
    return job;
}

} // namespace

std::vector<FileJob> soundJobs(bool withPlatformClick)
{
    std::vector<FileJob> jobs;
    // The long ones first, so that the workers finish together.
    jobs.push_back(music());
    jobs.push_back(gong("Quillmar/Audio/huangzhuang.mp3"));
    jobs.push_back(
        phrase("Quillmar/Audio/win.mp3",
               {{"C5", "0.11"}, {"D5", "0.11"}, {"E5", "0.11"}, {"G5", "0.11"}, {"A5", "0.11"}, {"C6", "0.9"}}, "-7"));
    jobs.push_back(
        phrase("Quillmar/Audio/loss.mp3", {{"A4", "0.22"}, {"G4", "0.22"}, {"E4", "0.22"}, {"D4", "0.8"}}, "-9"));
    jobs.push_back(
        phrase("Quillmar/Audio/warn.mp3", {{"E6", "0.16"}, {"C6", "0.16"}, {"E6", "0.16"}, {"C6", "0.5"}}, "-8"));
    jobs.push_back(click("Quillmar/Audio/button_click.mp3"));
    if (withPlatformClick) {
        jobs.push_back(click("platform/sound/sound_button.mp3"));
    }
    jobs.push_back(swish("Quillmar/Audio/takecard.mp3"));
    jobs.push_back(slap("Quillmar/Audio/runcard.mp3"));
    jobs.push_back(coins("Quillmar/Audio/chips_to_table.mp3"));
    for (const Voice& voice : kVoices) {
        for (const Phrase& p : phrases()) {
            jobs.push_back(speech(voice, p));
        }
    }
    return jobs;
}

} // namespace quillmar
