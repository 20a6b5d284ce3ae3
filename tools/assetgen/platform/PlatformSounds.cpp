// The platform's sounds: the button click every screen plays and the close sound of dialogs. Short and soft, well
// below speech (the art direction: effects never louder than speech).

#include "tools/assetgen/Generators.h"
#include "tools/assetgen/SoundRecipes.h"

namespace assetgen {

std::vector<FileJob> platformSounds()
{
    return {
        // A wooden "tock": a fast falling chirp over a breath of noise.
        effect("platform/sound/sound_button.mp3",
               {
                   sox({"-n", "-r", "44100", "-c", "1", "{dir}/a.wav", "synth", "0.05", "sine", "1500-650", "fade", "q",
                        "0.001", "0.05", "0.045"}),
                   sox({"-n", "-r", "44100", "-c", "1", "{dir}/b.wav", "synth", "0.02", "pinknoise", "highpass", "2000",
                        "fade", "q", "0.001", "0.02", "0.018", "gain", "-12"}),
                   sox({"-m", "{dir}/a.wav", "{dir}/b.wav", "{dir}/final.wav", "gain", "-n", "-10"}),
               }),
        // A soft downward swish with a low knock as a dialog folds away.
        effect("platform/sound/sound_close.mp3",
               {
                   sox({"-n", "-r", "44100", "-c", "1", "{dir}/a.wav", "synth", "0.14", "pinknoise", "sinc", "600-4000",
                        "fade", "h", "0.01", "0.14", "0.11", "gain", "-14"}),
                   sox({"-n",   "-r", "44100", "-c",   "1",    "{dir}/b.wav", "synth", "0.06", "sine", "420-180",
                        "fade", "q",  "0.001", "0.06", "0.05", "pad",         "0.08",  "0",    "gain", "-8"}),
                   sox({"-m", "{dir}/a.wav", "{dir}/b.wav", "{dir}/final.wav", "gain", "-n", "-12"}),
               }),
    };
}

} // namespace assetgen
