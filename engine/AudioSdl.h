#pragma once
// The SDL2_mixer audio backend. It exists only in builds with SDL (VELMORA_WITH_SDL=ON); without SDL the factory
// returns null and the player falls back to the headless recorder.
//
// Thread safety: UI thread only. SDL_mixer plays on its own audio thread; this backend only calls its API.

#include "engine/AudioBackend.h"

#include <memory>

namespace engine {

// Opens the audio device (SDL audio subsystem + mixer, 44.1 kHz stereo). Null when this build has no SDL or no
// device opens (CI machines, servers).
std::unique_ptr<AudioBackend> makeSdlAudioBackend();

} // namespace engine
