// The GL window against the software renderer, under a display (scripts/with-xvfb starts Xvfb with Mesa's software
// GL when there is none): the same draw lists drawn by both must give the same picture, pixel by pixel within a small
// tolerance; and the window's own behaviour (frames only when changed, textures uploaded once and released, the frame
// buffer following the window) holds on the GL path.

#include "engine/gl/GlRenderer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/backend/sdl/SdlBackend.h"

namespace {

using namespace engine;

// A picture with detail everywhere: diagonal stripes in four colours over a soft alpha edge, so a wrong texel, a
// wrong filter or a wrong alpha shows.
Image pattern(int w, int h, bool softEdge)
{
    Image img(w, h);
    const Color4B colours[4] = {{220, 40, 40, 255}, {40, 200, 60, 255}, {50, 70, 230, 255}, {240, 220, 60, 255}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color4B c = colours[((x + y) / 6) % 4];
            if (softEdge) {
                const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
                const float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
                c.a = static_cast<std::uint8_t>(std::clamp((1.0f - d) * 4.0f, 0.0f, 1.0f) * 255.0f);
            }
            img.setPixel(x, y, c);
        }
    }
    return img;
}

// Fine black-and-white lines: drawn at a third of their size without mipmaps they alias into stripes; through the
// mipmap levels they average to grey.
Image fineLines(int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = (x / 2) % 2 == 0 ? 255 : 0;
            img.setPixel(x, y, {v, v, v, 255});
        }
    }
    return img;
}

Ptr<Texture> picture(const std::string& key, const Image& image)
{
    return Director::getInstance()->getTextureCache()->addImage(image, key);
}

Ptr<Sprite> sprite(const Ptr<Texture>& texture, float x, float y, float scale = 1, float rotation = 0)
{
    auto s = Sprite::createWithTexture(texture);
    s->setPosition(x, y);
    s->setScale(scale);
    s->setRotation(rotation);
    return s;
}

Ptr<ClippingNode> circleClip(float x, float y, float radius)
{
    auto stencil = DrawNode::create();
    stencil->drawSolidCircle({0, 0}, radius, 40, {255, 255, 255, 255});
    auto clip = ClippingNode::create(stencil);
    clip->setPosition(x, y);
    return clip;
}

// The scenes both renderers draw. Each adds its nodes to the scene.
struct SceneCase
{
    const char* name;
    std::function<void(Scene&)> build;
};

void spritesTurnedAndScaled(Scene& scene)
{
    auto tex = picture("t/pattern.png", pattern(96, 64, false));
    scene.addChild(sprite(tex, 200, 600));
    scene.addChild(sprite(tex, 500, 600, 1.7f, 30));
    scene.addChild(sprite(tex, 800, 600, 0.6f, -75));
    auto flipped = sprite(tex, 1050, 600, 1.3f);
    flipped->setScaleX(-1.3f);
    scene.addChild(flipped);
    scene.addChild(sprite(picture("t/soft.png", pattern(120, 120, true)), 640, 250, 2.2f, 12));
}

void tintsAndOpacityCascades(Scene& scene)
{
    scene.addChild(LayerColor::create({30, 60, 90, 255}, 1280, 800));
    auto tex = picture("t/soft.png", pattern(120, 120, true));
    auto parent = Node::create();
    parent->setOpacity(150);
    parent->setColor({255, 200, 120});
    parent->setPosition(300, 400);
    for (int i = 0; i < 4; ++i) {
        auto child = sprite(tex, static_cast<float>(i) * 180, 0, 1.2f, static_cast<float>(i) * 20);
        child->setOpacity(static_cast<std::uint8_t>(255 - i * 50));
        child->setColor({static_cast<std::uint8_t>(255 - i * 40), 255, static_cast<std::uint8_t>(120 + i * 40)});
        parent->addChild(child);
    }
    scene.addChild(parent);
    auto veil = LayerColor::create({255, 255, 255, 60}, 600, 300);
    veil->setPosition(340, 100);
    scene.addChild(veil);
}

void nestedClips(Scene& scene)
{
    scene.addChild(LayerColor::create({20, 20, 20, 255}, 1280, 800));
    auto tex = picture("t/pattern.png", pattern(96, 64, false));
    // A turned rectangle clip, a circle inside it, a picture's alpha inside that.
    auto boxStencil = Node::create();
    boxStencil->setContentSize({500, 400});
    boxStencil->setPosition(-250, -200);
    auto box = ClippingNode::create(boxStencil);
    box->setPosition(640, 400);
    box->setRotation(10);
    box->addChild(sprite(tex, 0, 0, 6.0f));
    auto circle = circleClip(60, 40, 170);
    auto inner = LayerColor::create({250, 250, 250, 255}, 400, 400);
    inner->setPosition(-200, -200);
    circle->addChild(inner);
    auto alphaStencil = Sprite::createWithTexture(picture("t/soft.png", pattern(120, 120, true)));
    alphaStencil->setScale(2.5f);
    auto alpha = ClippingNode::create(alphaStencil);
    alpha->addChild(sprite(tex, 0, 0, 4.0f, 45));
    circle->addChild(alpha);
    box->addChild(circle);
    scene.addChild(box);
    // A concave clip (a star) and, beside it, a concave fill.
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 5.0f;
        const float r = i % 2 == 0 ? 120.0f : 50.0f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto starStencil = DrawNode::create();
    starStencil->drawSolidPoly(star, {255, 255, 255, 255});
    auto starClip = ClippingNode::create(starStencil);
    starClip->setPosition(170, 620);
    starClip->addChild(sprite(tex, 0, 0, 3.0f));
    scene.addChild(starClip);
    auto starFill = DrawNode::create();
    starFill->drawSolidCircle({-20, -170}, 40, 30, {90, 200, 250, 255}); // a convex shape just before a concave one
    starFill->drawSolidPoly(star, {240, 120, 30, 200});
    starFill->setPosition(1110, 620);
    scene.addChild(starFill);
}

void labels(Scene& scene)
{
    scene.addChild(LayerColor::create({40, 70, 50, 255}, 1280, 800));
    auto title = Label::createWithSystemFont("碰胡 Velmora 1234", "", 48);
    title->setPosition(640, 600);
    title->setTextColor({255, 220, 120, 255});
    scene.addChild(title);
    auto turned = Label::createWithSystemFont("总胡:125 金币 5000", "", 30);
    turned->setPosition(640, 350);
    turned->setRotation(-8);
    turned->setOpacity(180);
    scene.addChild(turned);
    auto small = Label::createWithSystemFont("第 3 局  底分 100  剩余 41 张", "", 18);
    small->setPosition(640, 150);
    scene.addChild(small);
}

// A panel stretched from one picture in nine parts (corners as they are, edges and middle stretched): the quads that
// a nine-slice sprite puts in the draw list.
void nineSlice(Scene& scene)
{
    scene.addChild(LayerColor::create({10, 10, 30, 255}, 1280, 800));
    Image img(60, 60, {90, 60, 30, 255});
    for (int y = 10; y < 50; ++y) {
        for (int x = 10; x < 50; ++x) {
            img.setPixel(x, y, {230, 210, 170, 230});
        }
    }
    for (int i = 0; i < 60; ++i) {
        img.setPixel(i, i, {255, 255, 255, 255});
    }
    auto tex = picture("t/panel.png", img);
    const float cut[4] = {0, 12, 48, 60};      // source columns and rows
    const float at[4] = {300, 312, 968, 980};  // target x
    const float atY[4] = {200, 212, 588, 600}; // target y (bottom up)
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            auto part = Sprite::createWithSpriteFrame(SpriteFrame::create(
                tex, Rect(cut[col], cut[2 - row], cut[col + 1] - cut[col], cut[3 - row] - cut[2 - row])));
            part->setAnchorPoint({0, 0});
            part->setPosition(at[col], atY[row]);
            part->setScaleX((at[col + 1] - at[col]) / (cut[col + 1] - cut[col]));
            part->setScaleY((atY[row + 1] - atY[row]) / (cut[3 - row] - cut[2 - row]));
            scene.addChild(part);
        }
    }
}

void renderToTexture(Scene& scene)
{
    scene.addChild(LayerColor::create({60, 30, 60, 255}, 1280, 800));
    auto holder = Node::create();
    holder->addChild(sprite(picture("t/soft.png", pattern(120, 120, true)), 100, 100, 1.4f, 20));
    auto ring = DrawNode::create();
    ring->drawSolidCircle({150, 60}, 40, 30, {40, 220, 250, 160});
    holder->addChild(ring);
    auto target = RenderTexture::create(220, 200);
    target->clear({0, 0, 0, 0});
    target->render(holder.get());
    scene.addChild(sprite(target->getTexture(), 400, 400, 1.5f));
    scene.addChild(sprite(target->getTexture(), 900, 400, 1.0f, 35));
}

void additiveBlend(Scene& scene)
{
    scene.addChild(LayerColor::create({20, 40, 80, 255}, 1280, 800));
    auto tex = picture("t/soft.png", pattern(120, 120, true));
    scene.addChild(sprite(tex, 500, 400, 2.0f));
    for (int i = 0; i < 3; ++i) {
        auto glow = sprite(tex, 560.0f + static_cast<float>(i) * 90, 420, 1.5f, static_cast<float>(i) * 30);
        glow->setBlendMode(BlendMode::Additive);
        glow->setOpacity(200);
        glow->setColor({255, 200, 100});
        scene.addChild(glow);
    }
}

void mipmappedCards(Scene& scene)
{
    scene.addChild(LayerColor::create({30, 100, 50, 255}, 1280, 800));
    auto tex = picture("t/lines.png", fineLines(180, 252));
    tex->setMipmapped(true);
    const float scales[4] = {0.3f, 0.38f, 0.45f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        scene.addChild(sprite(tex, 200.0f + static_cast<float>(i) * 250, 500, scales[i]));
        scene.addChild(sprite(tex, 200.0f + static_cast<float>(i) * 250, 200, scales[i], 90));
    }
}

// Clips at their edges: one of no size hides its children and only them, a clip off the screen hides everything in
// it, and a deep nest of rectangles keeps their intersection.
void clipEdges(Scene& scene)
{
    scene.addChild(LayerColor::create({40, 40, 40, 255}, 1280, 800));
    auto tex = picture("t/pattern.png", pattern(96, 64, false));
    auto nothing = Node::create();
    auto empty = ClippingNode::create(nothing); // content size 0 × 0
    empty->addChild(sprite(tex, 200, 200, 3.0f));
    scene.addChild(empty);
    auto far = Node::create();
    far->setContentSize({100, 100});
    far->setPosition(2000, 2000);
    auto offScreen = ClippingNode::create(far);
    offScreen->addChild(sprite(tex, 600, 600, 3.0f));
    scene.addChild(offScreen);
    auto nest = Node::create();
    scene.addChild(nest);
    Node* parent = nest.get();
    for (int i = 0; i < 12; ++i) {
        auto box = Node::create();
        box->setContentSize({600.0f - i * 30.0f, 500.0f - i * 20.0f});
        box->setPosition(i * 12.0f, i * 9.0f);
        auto clip = ClippingNode::create(box);
        clip->setPosition(i == 0 ? 340.0f : 0.0f, i == 0 ? 150.0f : 0.0f);
        clip->addChild(sprite(tex, 300, 250, 7.0f, static_cast<float>(i) * 3));
        parent->addChild(clip);
        parent = clip.get();
    }
    scene.addChild(sprite(tex, 1100, 650, 1.5f)); // after all the clips: drawn whole
}

const SceneCase kScenes[] = {
    {"ClipEdges", clipEdges},
    {"SpritesTurnedAndScaled", spritesTurnedAndScaled},
    {"TintsAndOpacityCascades", tintsAndOpacityCascades},
    {"NestedClips", nestedClips},
    {"Labels", labels},
    {"NineSlice", nineSlice},
    {"RenderToTexture", renderToTexture},
    {"AdditiveBlend", additiveBlend},
    {"MipmappedCards", mipmappedCards},
};

struct Difference
{
    double meanError = 0;      // mean of the largest channel difference per pixel
    double offFraction = 0;    // pixels whose largest channel difference exceeds kPixelTolerance
    std::size_t litPixels = 0; // pixels that are not black in the software picture
};

constexpr int kPixelTolerance = 24;
constexpr double kOffFraction = 0.0025;

Difference compare(const Image& a, const Image& b)
{
    Difference d;
    std::size_t off = 0;
    double total = 0;
    const std::size_t n = static_cast<std::size_t>(a.width) * a.height;
    for (std::size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])));
        }
        total += worst;
        off += worst > kPixelTolerance ? 1 : 0;
        d.litPixels += (a.rgba[i * 4] | a.rgba[i * 4 + 1] | a.rgba[i * 4 + 2]) != 0 ? 1 : 0;
    }
    d.meanError = total / static_cast<double>(n);
    d.offFraction = static_cast<double>(off) / static_cast<double>(n);
    return d;
}

class GlWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "NO DISPLAY: the GL window is not tested here (run under scripts/with-xvfb)";
        }
        SdlBackend::Options options;
        options.renderer = SdlBackend::Options::Renderer::Gl;
        options.resizable = true;
        std::string error;
        auto backend = SdlBackend::create(options, &error);
        ASSERT_TRUE(backend) << "a display is there but no GL window opens: " << error;
        window = backend.get();
        app.director().setBackend(std::move(backend));
    }
    void TearDown() override { app.director().setBackend(nullptr); }

    Image software()
    {
        const Size frame = app.director().getFrameSize();
        Image image(static_cast<int>(frame.width), static_cast<int>(frame.height), {0, 0, 0, 255});
        SoftwareRenderer::render(app.director().getDrawList(), image, app.director().getContentScale());
        return image;
    }

    HeadlessApp app;
    SdlBackend* window = nullptr;
};

class RenderersAgree : public GlWindow, public ::testing::WithParamInterface<SceneCase>
{};

TEST_P(RenderersAgree, OnTheScene)
{
    auto scene = Scene::create();
    GetParam().build(*scene);
    app.director().runWithScene(scene);
    app.runFrames(2);
    const Image gl = app.director().renderFrame(); // through the window's GL renderer, read back
    const Image sw = software();
    ASSERT_EQ(gl.width, sw.width);
    ASSERT_EQ(gl.height, sw.height);
    const Difference d = compare(sw, gl);
    EXPECT_GT(d.litPixels, sw.rgba.size() / 4 / 20) << "the scene draws something";
    // Seen: mean 0.004–0.2, at most 0.18 % of the pixels off (the smoothed edge of a clip polygon in software
    // against the stencil's hard one).
    EXPECT_LT(d.meanError, 0.3) << GetParam().name;
    EXPECT_LT(d.offFraction, kOffFraction) << GetParam().name << ": pixels off by more than " << kPixelTolerance;
    // Both pictures are kept when they disagree, or always with VELMORA_TEST_PICTURES=DIR (to look at them).
    const char* keep = std::getenv("VELMORA_TEST_PICTURES");
    if (::testing::Test::HasFailure() || keep != nullptr) {
        const std::string base = (keep != nullptr ? std::string(keep) : ::testing::TempDir()) + "/" + GetParam().name;
        gl.savePng(base + "-gl.png");
        sw.savePng(base + "-software.png");
        std::printf("pictures: %s-gl.png and -software.png\n", base.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, RenderersAgree, ::testing::ValuesIn(kScenes),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GlWindow, TheComparisonSeesASpriteMovedByThreePixels)
{
    auto scene = Scene::create();
    spritesTurnedAndScaled(*scene);
    app.director().runWithScene(scene);
    app.runFrames(1);
    const Image before = software();
    Node* big = scene->getChildren().back().get(); // the soft disc, 264 pixels across
    big->setPositionX(big->getPositionX() + 3);
    app.runFrames(1);
    const Difference d = compare(before, app.director().renderFrame());
    EXPECT_GT(d.offFraction, kOffFraction);
}

TEST_F(GlWindow, TheWindowsFrameIsThePictureReadBackOffscreen)
{
    auto scene = Scene::create();
    nestedClips(*scene);
    app.director().runWithScene(scene);
    app.runFrames(1);
    GlRenderer* gl = window->glRenderer();
    ASSERT_NE(gl, nullptr);
    const Image offscreen = app.director().renderFrame();
    Image frame(offscreen.width, offscreen.height);
    gl->drawFrame(app.director().getDrawList(), frame.width, frame.height, app.director().getContentScale());
    ASSERT_TRUE(gl->readFrame(frame));
    const Difference d = compare(offscreen, frame);
    EXPECT_EQ(d.offFraction, 0.0);
    EXPECT_LT(d.meanError, 0.01);
}

TEST_F(GlWindow, FramesWithNothingChangedDrawNothing)
{
    auto scene = Scene::create();
    auto moving = sprite(picture("t/pattern.png", pattern(96, 64, false)), 300, 300);
    scene->addChild(moving);
    app.director().runWithScene(scene);
    app.runFrames(2);
    const auto drawn = window->frameTimes().framesDrawn;
    app.runFrames(5);
    EXPECT_EQ(window->frameTimes().framesDrawn, drawn);
    moving->runAction(MoveBy::create(0.1f, {50, 0}));
    app.runFrames(3);
    EXPECT_EQ(window->frameTimes().framesDrawn, drawn + 3);
}

TEST_F(GlWindow, TexturesAreUploadedOnceAndReleasedWithTheirLastSprite)
{
    auto scene = Scene::create();
    auto atlas = picture("t/pattern.png", pattern(96, 64, false));
    for (int i = 0; i < 30; ++i) {
        auto part = Sprite::createWithSpriteFrame(SpriteFrame::create(atlas, Rect((i % 6) * 16.0f, 0, 16, 64)));
        part->setPosition(100.0f + i * 30.0f, 400);
        scene->addChild(part);
    }
    auto lone = sprite(Texture::create(pattern(40, 40, false)), 640, 200);
    scene->addChild(lone);
    app.director().runWithScene(scene);
    app.runFrames(2);
    GlRenderer* gl = window->glRenderer();
    const std::size_t held = gl->textureCount();
    EXPECT_LE(gl->lastDrawCalls(), 3u) << "thirty frames of one atlas batch into one call";
    Node::markSceneChanged();
    app.runFrames(3);
    EXPECT_EQ(gl->textureCount(), held) << "drawn again, uploaded once";
    lone->removeFromParent();
    lone.reset();
    app.runFrames(2);
    EXPECT_EQ(gl->textureCount(), held - 1) << "the GL copy goes with the last sprite showing it";
    // New pixels for the atlas (a downloaded picture replacing a placeholder): uploaded again, in the same texture.
    atlas->setImage(Image(96, 64, {250, 0, 0, 255}));
    app.runFrames(1);
    EXPECT_EQ(gl->textureCount(), held - 1);
    EXPECT_EQ(app.director().renderFrame().pixel(100, 400), Color4B(250, 0, 0, 255));
}

TEST_F(GlWindow, TheFrameFollowsTheWindowSize)
{
    auto scene = Scene::create();
    auto tex = picture("t/pattern.png", pattern(96, 64, false));
    scene->addChild(sprite(tex, 640, 400, 3.0f));
    app.director().runWithScene(scene);
    app.runFrames(1);
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);
    SDL_SetWindowSize(sdlWindow, 1600, 900);
    // The X server answers the resize with an event; wait for it (bounded) as the event loop would.
    for (int i = 0; i < 200 && window->drawableWidth() != 1600; ++i) {
        SDL_WaitEventTimeout(nullptr, 10);
        window->processEvents();
    }
    ASSERT_EQ(window->drawableWidth(), 1600);
    EXPECT_EQ(app.director().getFrameSize(), Size(1600, 900));
    EXPECT_FLOAT_EQ(app.director().getContentScale(), 1.25f);
    EXPECT_FLOAT_EQ(app.director().getVisibleSize().height, 720.0f); // fixed width: 1280 × 1280·900/1600
    app.runFrames(1);
    const Image big = app.director().renderFrame();
    ASSERT_EQ(big.width, 1600);
    ASSERT_EQ(big.height, 900);
    const Difference d = compare(software(), big);
    EXPECT_LT(d.offFraction, 0.004) << "drawn at the window's own resolution";
}

} // namespace
