#include "engine/backend/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

#include "tests/engine/SceneTestSupport.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Media.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/sdl/SdlMedia.h"

namespace {

using namespace engine;

class SdlMediaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(sdl::installMedia()); }

    HeadlessApp app;
    scenetest::TempResources files;
};

// With SDL installed, PNGs are still the core's: the window and the headless tools write the same bytes.
TEST_F(SdlMediaTest, PngsAreWrittenAndReadByTheCoreCodec)
{
    Image picture(64, 64, {10, 20, 30, 255});
    picture.setPixel(3, 4, {200, 100, 50, 128});
    const auto bytes = picture.encodePng();
    std::vector<std::uint8_t> core;
    ASSERT_TRUE(Media::builtinImageCodec()->encodePng(picture, core));
    EXPECT_EQ(bytes, core);
    auto back = Image::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, picture.rgba);
}

TEST_F(SdlMediaTest, JpegPictureIsDecodedToItsSize)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 48, 24, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 250, 0, 0, 255));
    ASSERT_EQ(IMG_SaveJPG(surface, files.path("photo.jpg").c_str(), 90), 0);
    SDL_FreeSurface(surface);
    auto sprite = Sprite::create("photo.jpg");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(48, 24));
    const Image* pixels = sprite->getTexture()->image();
    ASSERT_NE(pixels, nullptr);
    EXPECT_GT(pixels->pixel(24, 12).r, 230);
}

TEST_F(SdlMediaTest, CjkTextIsDrawnWithTheSystemFont)
{
    if (Media::systemFontPath().find("wqy") == std::string::npos) {
        GTEST_SKIP() << "the CJK system font (fonts-wqy-microhei) is not installed";
    }
    auto scene = Scene::create();
    auto label = Label::createWithSystemFont("碰胡", "", 40);
    label->setPosition(640, 400);
    scene->addChild(label);
    app.director().runWithScene(scene);
    EXPECT_NEAR(label->getContentSize().width, 80.0f, 4.0f);
    Image frame = app.director().renderFrame();
    int lit = 0;
    for (int y = 380; y < 420; ++y) {
        for (int x = 600; x < 680; ++x) {
            lit += frame.pixel(x, y).r > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 200) << "glyph strokes are drawn";
    EXPECT_EQ(frame.pixel(700, 400), Color4B(0, 0, 0, 255));
}

// The window path on SDL's offscreen video driver: no display needed, the same event loop as on a desktop.
class SdlWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The software renderer on a plain window surface: the GL paths load the system's GL driver, which leaks
        // inside itself when it is unloaded (seen by the leak checker, not ours).
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        app = std::make_unique<HeadlessApp>();
    }
    void TearDown() override
    {
        app.reset();
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_RENDER_DRIVER");
        ::unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }
    std::unique_ptr<HeadlessApp> app;
};

TEST_F(SdlWindowTest, MouseClicksBecomeTouchesInDesignCoordinatesAndQuitEndsTheLoop)
{
    std::string error;
    auto backend = SdlBackend::create({}, &error);
    if (!backend) {
        GTEST_SKIP() << "SDL offscreen video is not available here: " << error;
    }
    SdlBackend* window = backend.get();
    Director* director = Director::getInstance();
    director->setBackend(std::move(backend));
    FrameLoop::shared().setClock(nullptr); // the window runs on the wall clock

    auto scene = Scene::create();
    auto pad = LayerColor::create({0, 0, 255, 255}, 100, 100);
    pad->setPosition(100, 600); // top left of the window
    std::vector<Vec2> began;
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* t, Event*) {
        began.push_back(t->getLocation());
        return true;
    };
    bool ended = false;
    listener->onTouchEnded = [&](Touch*, Event*) { ended = true; };
    pad->addEventListener(listener);
    scene->addChild(pad);
    director->runWithScene(scene);

    // Window pixel (150, 150) from the top left is design point (150, 650).
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 150;
    down.button.y = 150;
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&up);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(window->run(), 0);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_NEAR(began[0].x, 150.0f, 0.5f);
    EXPECT_NEAR(began[0].y, 650.0f, 0.5f);
    EXPECT_TRUE(ended);
}

TEST(SdlWithoutDisplay, WindowIsRefusedWithAClearReasonWhenThereIsNoDisplay)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0') ||
        std::getenv("SDL_VIDEODRIVER") != nullptr) {
        GTEST_SKIP() << "a display is available";
    }
    std::string error;
    auto backend = SdlBackend::create({}, &error);
    EXPECT_FALSE(backend);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

} // namespace
