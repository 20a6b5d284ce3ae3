/*
 * Assembles the command lines that make each sound, as ordered steps of a FileJob. The steps hand
 * files on by name under "{dir}": earlier ones end in final.wav, and the lame step, added last,
 * turns that into out.mp3, the job's product. The remaining two functions deal with the programs
 * themselves, reporting absent ones and mixing their versions into the stamps.
 */
#include "tools/assetgen/SoundRecipes.h"

namespace assetgen {

Args sox(std::initializer_list<std::string> args)
{
    // These are sox's global options, so they go ahead of the caller's file names and effects.
    Args a{"sox", "-R", "-V1"};
    a.insert(a.end(), args.begin(), args.end());
    return a;
}

Args lame(const std::string& kbps, bool mono)
{
    // "-q" sets how carefully lame encodes, not the bit rate, which is "-b" alone.
    Args a{"lame", "--quiet", "--noreplaygain", "-b", kbps, "-q", "2"};
    if (mono) {
        a.insert(a.end(), {"-m", "m"});
    }
    a.insert(a.end(), {"{dir}/final.wav", "{dir}/out.mp3"});
    return a;
}

FileJob effect(const std::string& output, std::vector<Args> steps)
{
    FileJob job;
    job.output = output;
    job.product = "out.mp3";
    job.steps = std::move(steps);
    // Goes last because it reads final.wav, which the caller's steps must have written by then.
    job.steps.push_back(lame("64", true));
    return job;
}

Voice maleVoice()
{
    return {"m3", 150, 40, 2500};
}

Voice femaleVoice()
{
    return {"f3", 155, 68, 3000};
}

// The sox chain depends on its order. "silence" trims only the start, so the sound is reversed,
// trimmed again and reversed back. "gain -n" follows the equalizer so that its boost counts
// towards the peak, and "pad" follows the trimming, which would otherwise remove the added
// silence.
FileJob speech(const std::string& output, const std::string& pinyin, const Voice& voice)
{
    FileJob job;
    job.output = output;
    job.product = "out.mp3";
    // The variant is joined to the voice name, as in "cmn-latn-pinyin+m3". The whole phrase is a
    // single argument, spaces included.
    job.steps.push_back({"espeak-ng", "-v", "cmn-latn-pinyin+" + voice.variant, "-s", std::to_string(voice.speed), "-p",
                         std::to_string(voice.pitch), "-w", "{dir}/voice.wav", pinyin});
    // Trim the silence espeak leaves at both ends, shape the colour, level the peak, and leave 20 ms before and
    // 60 ms after the words.
    job.steps.push_back(sox({"{dir}/voice.wav",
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
                             std::to_string(voice.colour),
                             "1.2q",
                             "3",
                             "gain",
                             "-n",
                             "-2",
                             "pad",
                             "0.02",
                             "0.06"}));
    job.steps.push_back(lame("48", true));
    return job;
}

std::vector<std::string> missingSoundPrograms()
{
    std::vector<std::string> missing;
    // All three are checked whatever the jobs use, and missing names come back in this order.
    for (const char* program : {"espeak-ng", "sox", "lame"}) {
        if (!programExists(program)) {
            missing.emplace_back(program);
        }
    }
    return missing;
}

JobOptions soundJobOptions(const std::filesystem::path& output, const std::filesystem::path& cache, int threads)
{
    JobOptions options;
    options.outputRoot = output;
    options.cacheDir = cache;
    options.threads = threads;
    // The same recipe gives other bytes with other versions of the programs (and of espeak-ng's voice data).
    options.stampSalt = programOutput({"espeak-ng", "--version"}) + programOutput({"sox", "--version"}) +
                        programOutput({"lame", "--version"});
    return options;
}

} // namespace assetgen
