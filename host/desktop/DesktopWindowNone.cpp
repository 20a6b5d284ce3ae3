/*
 * Fills the window interface for builds without SDL: open gives null and, when asked, the reason.
 */
#include "host/desktop/DesktopWindow.h"

namespace velmora::desktop {

void installMedia() {}

std::unique_ptr<DesktopWindow> DesktopWindow::open(int, int, std::string* error)
{
    if (error != nullptr) {
        *error = "this build has no window backend (built with VELMORA_WITH_SDL=OFF)";
    }
    return nullptr;
}

} // namespace velmora::desktop
