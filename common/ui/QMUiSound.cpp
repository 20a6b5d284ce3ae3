/*
 * Plays a UI sound through the hook when one is set, otherwise through QMAudioEngine.
 */
#include "common/ui/QMUiSound.h"

#include "common/audio/QMAudioEngine.h"

namespace QM {

namespace {

// Built on first use, so a hook set during another file's static initialisation is kept.
std::function<void(const std::string&)>& hook()
{
    static std::function<void(const std::string&)> h;
    return h;
}

} // namespace

void QMUiSound::play(const std::string& fileName)
{
    if (hook()) {
        hook()(fileName);
        return;
    }
    QMAudioEngine::getInstance()->playEffect(fileName.c_str(), false, 1.0f, 0.0f, 1.0f);
}

void QMUiSound::setHook(std::function<void(const std::string&)> h)
{
    hook() = std::move(h);
}

} // namespace QM
