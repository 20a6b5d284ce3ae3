/*
 * Drives the engine through SDL with real SDL calls and events and checks what comes out in
 * pixels, text and widget state. The media tests compare PNG bytes, decode a JPEG and draw text
 * with the system font. The window tests hand a backend to the shared Director, queue SDL events,
 * and let the backend's loop consume them until a quit event arrives. Environment variables choose
 * SDL's drivers, so they have to be in place before a backend is created. The last test covers the
 * refusal to open a window when there is no display.
 */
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
#include "engine/ui/EditBox.h"
#include "engine/ui/ListView.h"

namespace {

using namespace engine;

class SdlMediaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(sdl::installMedia()); }

    HeadlessApp app;
    velmora::test::scene::TempResources files;
};

// With SDL installed, PNGs are still the core's: the window and the headless tools write the same bytes.
TEST_F(SdlMediaTest, PngsAreWrittenAndReadByTheCoreCodec)
{
    Image picture(64, 64, {10, 20, 30, 255});
    // One translucent pixel at unequal coordinates: swapped axes, lost alpha or colour multiplied
    // by alpha (200 would become about 100) would all break the comparison with the original
    // below.
    picture.setPixel(3, 4, {200, 100, 50, 128});
    const auto bytes = picture.encodePng();
    std::vector<std::uint8_t> core;
    // Calls the core codec directly, whatever codec encodePng picked. Equal bytes are a stricter
    // demand than equal pixels, since the compression has to match too.
    ASSERT_TRUE(Media::builtinImageCodec()->encodePng(picture, core));
    EXPECT_EQ(bytes, core);
    auto back = Image::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, picture.rgba);
}

TEST_F(SdlMediaTest, JpegPictureIsDecodedToItsSize)
{
    // Width and height differ so that swapping them fails the size check.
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
    // JPEG is lossy, so the red written as 250 is checked against a lower bound, at the centre of
    // the picture.
    EXPECT_GT(pixels->pixel(24, 12).r, 230);
}

TEST_F(SdlMediaTest, CjkTextIsDrawnWithTheSystemFont)
{
    if (Media::systemFontPath().find("wqy") == std::string::npos) {
        GTEST_SKIP() << "the CJK system font (fonts-wqy-microhei) is not installed";
    }
    auto scene = Scene::create();
    // Two full-width glyphs at size 40 should measure about 2 × 40 = 80, which is what the width
    // check expects within 4.
    auto label = Label::createWithSystemFont("碰胡", "", 40);
    label->setPosition(640, 400);
    scene->addChild(label);
    app.director().runWithScene(scene);
    EXPECT_NEAR(label->getContentSize().width, 80.0f, 4.0f);
    Image frame = app.director().renderFrame();
    int lit = 0;
    // The 80 by 40 block around the label's position, 3200 pixels in all. More than 200 bright
    // ones means strokes were drawn, while the exact shapes are left open.
    for (int y = 380; y < 420; ++y) {
        for (int x = 600; x < 680; ++x) {
            lit += frame.pixel(x, y).r > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 200) << "glyph strokes are drawn";
    // Column 700 lies 20 pixels right of the scanned block, so a frame that was simply filled with
    // white would fail here.
    EXPECT_EQ(frame.pixel(700, 400), Color4B(0, 0, 0, 255));
}

// The window path on SDL's offscreen video driver: no display needed, the same event loop as on a desktop.
class SdlWindowTest : public ::testing::Test
{
protected:
    // The variables come first because SDL reads them when it starts video and creates its
    // renderer. The app is held by pointer so that it is built after them, not together with the
    // fixture.
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The software renderer on a plain window surface: the GL paths load the system's GL driver, which leaks
        // inside itself when it is unloaded (seen by the leak checker, not ours).
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("VELMORA_RENDERER", "software", 1); // the GL window is tested under Xvfb (GlRendererTest)
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        app = std::make_unique<HeadlessApp>();
    }
    void TearDown() override
    {
        // The app goes while the driver settings still hold. Removing the variables afterwards
        // matters to the test without a display, which skips itself when SDL_VIDEODRIVER is set.
        app.reset();
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_RENDER_DRIVER");
        ::unsetenv("VELMORA_RENDERER");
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
    // Taken before the move below empties the unique_ptr; from then on the Director holds the
    // backend and this pointer merely borrows it.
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
    // SDL copies the event into its queue, so a local is enough. Press, release and quit are all
    // queued before the loop starts and are handled in that order; with no quit, run() would not
    // return.
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&up);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(window->run(), 0);
    // A fatal check, because the next lines index the first element.
    ASSERT_EQ(began.size(), 1u);
    EXPECT_NEAR(began[0].x, 150.0f, 0.5f);
    EXPECT_NEAR(began[0].y, 650.0f, 0.5f);
    EXPECT_TRUE(ended);
}

// Fills in just the key code, the modifiers and the pressed state. The repeat flag stays zero, so
// the event reads as a fresh press and not as a held key.
SDL_Event keyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

TEST_F(SdlWindowTest, TypingComposingEditingKeysTheClipboardAndTheWheelReachTheWidgets)
{
    std::string error;
    auto backend = SdlBackend::create({}, &error);
    if (!backend) {
        GTEST_SKIP() << "SDL offscreen video is not available here: " << error;
    }
    SdlBackend* window = backend.get();
    Director* director = Director::getInstance();
    director->setBackend(std::move(backend));
    FrameLoop::shared().setClock(nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no input method before a text widget has the focus";

    auto scene = Scene::create();
    auto box = ui::EditBox::create({300, 40});
    box->setAnchorPoint({0, 0});
    box->setPosition(100, 600); // window rows 160 to 200
    scene->addChild(box);
    auto list = ui::ListView::create();
    list->setContentSize({200, 200});
    list->setPosition(600, 100); // window columns 600 to 800, rows 500 to 700
    // Five rows of 100 make 500 units of content in a view of 200, which leaves 300 to scroll;
    // without the overflow the wheel would have nothing to move.
    for (int i = 0; i < 5; ++i) {
        auto row = ui::Layout::create();
        row->setContentSize({200, 100});
        list->pushBackCustomItem(row);
    }
    scene->addChild(list);
    director->runWithScene(scene);
    // The baseline for the wheel check, read after the scene has started and before the loop
    // handles any event.
    const float listTop = list->getInnerContainerPosition().y;

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 150;
    down.button.y = 180;
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&up);

    // The rest once the click has given the box the focus (SDL takes text events only while text input is on).
    bool activeAfterClick = false;
    std::string compositionSeen;
    int frame = 0;
    FrameLoop::shared().scheduler().scheduleEveryFrame([&](float) {
        // The callback runs on every frame but must queue its events once, so the calls after the
        // first return at once.
        if (++frame != 1) {
            return;
        }
        activeAfterClick = SDL_IsTextInputActive() == SDL_TRUE;
        SDL_Event edit{};
        edit.type = SDL_TEXTEDITING;
        SDL_strlcpy(edit.edit.text, "ni", sizeof edit.edit.text);
        edit.edit.start = 2;
        edit.edit.length = 0;
        SDL_PushEvent(&edit);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        SDL_strlcpy(text.text.text, "你", sizeof text.text.text);
        SDL_PushEvent(&text);
        // The caret moves before 你, so the next commit gives 我你. Ctrl+A and Ctrl+C copy that, End
        // drops the selection and moves to the end, Ctrl+V makes 我你我你, and Backspace leaves 我你我.
        // Copy uses the left Ctrl and paste the right one, so both have to be recognised.
        SDL_Event left = keyDown(SDLK_LEFT);
        SDL_PushEvent(&left);
        SDL_strlcpy(text.text.text, "我", sizeof text.text.text);
        SDL_PushEvent(&text);
        for (SDL_Event key : {keyDown(SDLK_a, KMOD_LCTRL), keyDown(SDLK_c, KMOD_LCTRL), keyDown(SDLK_END),
                              keyDown(SDLK_v, KMOD_RCTRL), keyDown(SDLK_BACKSPACE)}) {
            SDL_PushEvent(&key);
        }
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        // One notch towards the user, aimed at the middle of the list while the edit box has the
        // focus. The list's content should move up, which is a larger y in design coordinates.
        wheel.wheel.y = -1;
        wheel.wheel.preciseY = -1;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        wheel.wheel.mouseX = 700;
        wheel.wheel.mouseY = 600;
        SDL_PushEvent(&wheel);
        // A long composition arrives whole, in text that the receiver frees.
        SDL_Event longEdit{};
        longEdit.type = SDL_TEXTEDITING_EXT;
        // SDL_strdup takes the memory from SDL's own allocator, which is what SDL_free needs at
        // the other end.
        longEdit.editExt.text = SDL_strdup("zhongguorenminyinhang");
        longEdit.editExt.start = 5;
        SDL_PushEvent(&longEdit);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    EXPECT_EQ(window->run(), 0);
    // The long composition came last, so it is still pending here. The text check below shows that
    // it is kept apart from the committed text.
    compositionSeen = box->getComposition();

    EXPECT_TRUE(activeAfterClick) << "the focus turns SDL's text input on";
    EXPECT_EQ(box->getText(), "我你我");
    // SDL returns a copy that the caller has to release with SDL_free.
    char* clipboard = SDL_GetClipboardText();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_STREQ(clipboard, "我你");
    SDL_free(clipboard);
    EXPECT_EQ(compositionSeen, "zhongguorenminyinhang");
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, listTop + ui::ScrollView::kWheelStep);
    box->detachWithIME();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "and the end of editing off";
    // The scheduler is shared and its callback refers to locals of this test, so it must not run
    // again after the test has returned.
    FrameLoop::shared().scheduler().clear();
}

TEST(SdlWithoutDisplay, WindowIsRefusedWithAClearReasonWhenThereIsNoDisplay)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty DISPLAY or WAYLAND_DISPLAY counts as unset, but SDL_VIDEODRIVER with any value
    // skips the test, since it could name a driver that needs no display.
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
