// Builds without SDL: there is no sound device backend, so the player records sounds headless.
#include "engine/AudioSdl.h"

namespace engine {

std::unique_ptr<AudioBackend> makeSdlAudioBackend()
{
    return nullptr;
}

} // namespace engine
