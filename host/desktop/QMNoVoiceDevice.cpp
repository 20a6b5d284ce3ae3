// Builds without SDL have no voice device: the desktop channel then answers voice calls without recording.
#include "host/desktop/QMVoiceDevice.h"

namespace QM {

std::shared_ptr<IVoiceDevice> openSdlVoiceDevice()
{
    return nullptr;
}

} // namespace QM
