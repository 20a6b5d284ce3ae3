/*
 * Connects the desktop window interface to the engine's SDL backend. open creates the backend,
 * hands its ownership to the director and returns a thin wrapper that forwards hooks and the event
 * loop to it.
 */
#include "host/desktop/DesktopWindow.h"

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"

namespace velmora::desktop {

namespace {

class SdlWindow final : public DesktopWindow
{
public:
    explicit SdlWindow(engine::SdlBackend* backend) : backend_(backend) {}
    void onBackground(std::function<void()> hook) override { backend_->onBackground = std::move(hook); }
    void onForeground(std::function<void()> hook) override { backend_->onForeground = std::move(hook); }
    int run() override { return backend_->run(); }

private:
    // The wrapper must not be used after the director has let go of this backend.
    engine::SdlBackend* backend_; // owned by the director
};

} // namespace

void installMedia()
{
    engine::sdl::installMedia();
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(int width, int height, std::string* error)
{
    engine::SdlBackend::Options options;
    options.width = width;
    options.height = height;
    options.title = engine::GLView::viewName();
    auto backend = engine::SdlBackend::create(options, error);
    if (!backend) {
        return nullptr;
    }
    // Taken before the move, which leaves the unique_ptr empty.
    engine::SdlBackend* raw = backend.get();
    engine::Director::getInstance()->setBackend(std::move(backend));
    return std::make_unique<SdlWindow>(raw);
}

} // namespace velmora::desktop
