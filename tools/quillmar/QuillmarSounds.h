#pragma once
// The card table's sounds as recipes for the outside programs: speech with espeak-ng (Mandarin, spoken from pinyin
// with tone numbers so every syllable gets its tone), effects and the background loop synthesised with sox, all
// encoded to MP3 with lame. Names are the resource names the table's sound table plays ("Quillmar/Audio/…").
//
// Thread safety: pure functions.

#include <vector>

#include "tools/assetgen/CommandJobs.h"

namespace quillmar {

// Every sound file of the card table, plus the lobby's button click when `withPlatformClick` is set.
std::vector<assetgen::FileJob> soundJobs(bool withPlatformClick);

} // namespace quillmar
