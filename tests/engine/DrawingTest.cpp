/*
 * Checks pictures, text, clipping, animation and particles by running a headless app and reading
 * back what it draws. Tests write small pictures and JSON descriptions into temporary resources,
 * build nodes from them, add these to the scene, and then look either at the pixels of a rendered
 * frame or at the commands of the draw list. Scene coordinates count y from the bottom while frame
 * rows count from the top of an 800-pixel screen, so a point at y is read at row 800 - y. Image
 * codec and font rasterizer are installed in a shared Media object, so tests that swap one put the
 * built-in one back.
 */
#include "engine/Label.h"

#include <gtest/gtest.h>
#include <png.h>

#include "tests/engine/SceneTestSupport.h"
#include "engine/AnimatedSprite.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/LayerColor.h"
#include "engine/Media.h"
#include "engine/ParticleSystem.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/ImageView.h"

namespace {

using namespace engine;
using velmora::test::scene::TempResources;

const Color4B kRed{255, 0, 0, 255};
// What a frame shows where nothing was drawn.
const Color4B kBlack{0, 0, 0, 255};

class DrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = Scene::create();
        app.director().runWithScene(scene);
    }

    // Declared first and so destroyed last: the scene reference and the temporary files go while
    // the app still exists.
    HeadlessApp app;
    TempResources files;
    Ptr<Scene> scene;
};

TEST_F(DrawingTest, SpriteShowsAPictureFileAtItsSize)
{
    files.picture("red.png", 40, 20, kRed);
    auto sprite = Sprite::create("red.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(40, 20));
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    Image frame = app.director().renderFrame();
    // The sprite is 40 wide around x 100 and ends at 120, so x 125 below is already background.
    EXPECT_EQ(frame.pixel(100, 800 - 100), kRed);        // the centre (the anchor) on screen
    EXPECT_EQ(frame.pixel(100 + 25, 800 - 100), kBlack); // outside, to the right
    EXPECT_FALSE(Sprite::create("no/such.png"));
}

// The size comes from the start-of-frame segment, which stores height before width: 0x007B is 123
// and 0x0141 is 321. The explicit length 12 is needed because the literal contains zero bytes, at
// which a plain C string would end.
TEST_F(DrawingTest, PictureThatCannotBeDecodedStillLaysOutAtItsHeaderSize)
{
    // A JPEG header with a start-of-frame segment: 321 × 123, no image data.
    const std::string jpeg =
        std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x7B\x01\x41\x03", 12) + std::string(14, '\0');
    files.write("photo.jpg", jpeg);
    auto sprite = Sprite::create("photo.jpg");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getContentSize(), Size(321, 123));
    // Without a readable header there is no size to lay out with, so here creation itself fails.
    files.write("text.png", "not a picture");
    EXPECT_FALSE(Sprite::create("text.png"));
}

TEST_F(DrawingTest, PngsAreWrittenCompressedTheSameEachTimeAndReadBackExactly)
{
    // A soft gradient with a few odd pixels, as generated pictures are.
    Image picture(256, 128);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Both values fit a byte: x ends at 255 and y * 2 at 254.
            picture.setPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2), 90, 255});
        }
    }
    picture.setPixel(3, 4, {200, 100, 50, 128});
    picture.setPixel(5, 6, {1, 2, 3, 4}); // nearly transparent: its colour is kept (straight alpha)
    const auto bytes = picture.encodePng();
    ASSERT_FALSE(bytes.empty());
    // The raw pixels take 256 * 128 * 4 = 131072 bytes, so the file must stay below 16384. A
    // smooth gradient gets there only if it is really compressed.
    EXPECT_LT(bytes.size(), picture.rgba.size() / 8);
    EXPECT_EQ(picture.encodePng(), bytes); // no time stamp: generated resources do not change between builds
    auto back = Image::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, picture.rgba);
    auto dims = Image::probeSize(bytes.data(), bytes.size());
    ASSERT_TRUE(dims);
    EXPECT_EQ(dims->width, 256);
    EXPECT_EQ(dims->height, 128);
}

// A grey-and-alpha PNG, written by libpng itself.
std::vector<std::uint8_t> greyAlphaPng(std::vector<std::uint8_t> pixels, int width, int height)
{
    // Starts zeroed, as libpng's simplified interface requires, with the version set before any
    // call. The input holds two bytes per pixel, grey then alpha, so it needs width * height * 2
    // of them.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_GA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out how many bytes the file needs; the second call
    // writes it. A row stride of 0 means that the rows lie directly behind one another.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call sets `size` to the bytes actually written, so the buffer is cut to that.
    out.resize(size);
    return out;
}

TEST_F(DrawingTest, PngDecoderReadsOtherColourTypesAndRefusesDamagedOrHugeFiles)
{
    // A grey PNG with alpha (not RGBA) is read as RGBA.
    const std::vector<std::uint8_t> grey = greyAlphaPng({10, 255, 200, 128}, 2, 1);
    auto read = Image::decode(grey.data(), grey.size());
    ASSERT_TRUE(read);
    // Grey 10 is copied into red, green and blue, and alpha keeps its own value; the second pixel
    // does the same with 200 and 128.
    EXPECT_EQ(read->pixel(0, 0), Color4B(10, 10, 10, 255));
    EXPECT_EQ(read->pixel(1, 0), Color4B(200, 200, 200, 128));

    Image picture(3, 2, {1, 2, 3, 255});
    const auto bytes = picture.encodePng();
    // Cut short anywhere before its end chunk, the data is refused, never read past its end.
    for (std::size_t n = 0; n + 12 < bytes.size(); n += 3) {
        // The end chunk has no data and takes 12 bytes (length, type, checksum), so at each length
        // tried at least one byte before that chunk is missing too.
        EXPECT_FALSE(Image::decode(bytes.data(), n)) << n;
        // Asked directly as well, because the entry point may refuse the data first and the codec
        // would then go untested.
        EXPECT_FALSE(Media::builtinImageCodec()->decode(bytes.data(), n)) << n;
    }
    // A header claiming 100000 × 1 pixels is refused before anything is allocated, by the entry point and by the
    // codec itself; so is one of 8192 × 8192 (within a PNG's side, over the pixel limit).
    for (std::uint32_t side : {100000u, 8192u}) {
        auto huge = bytes;
        for (int i = 0; i < 4; ++i) {
            // Width sits at bytes 16 to 19 and height at 20 to 23, behind the 8-byte signature and
            // the header chunk's length and type. Both are stored high byte first: 100000 becomes
            // 00 01 86 A0.
            huge[16 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
            // The wide case gets height 1, so its pixel count stays small and only the side is too
            // long. The square one has 67108864 pixels, four times 4096 × 4096.
            huge[20 + i] = static_cast<std::uint8_t>((side == 8192u ? side : 1u) >> (24 - 8 * i));
        }
        EXPECT_FALSE(Image::decode(huge.data(), huge.size())) << side;
        EXPECT_FALSE(Media::builtinImageCodec()->decode(huge.data(), huge.size())) << side;
    }
    // A flipped byte inside the pixel data fails its checksum.
    auto damaged = bytes;
    // Counted from the end, 12 bytes are the end chunk and 4 the data chunk's checksum, so the
    // byte 20 from the end still belongs to the data.
    damaged[bytes.size() - 20] ^= 0x5A;
    EXPECT_FALSE(Image::decode(damaged.data(), damaged.size()));
}

// A codec that only counts what reaches it.
class CountingCodec final : public engine::ImageCodec
{
public:
    std::optional<Image> decode(const std::uint8_t*, std::size_t) override
    {
        ++calls;
        // Succeeds for whatever it gets, so a failed Image::decode means that the data was turned
        // away before the codec.
        return Image(1, 1);
    }
    bool encodePng(const Image&, std::vector<std::uint8_t>&) override { return false; }
    int calls = 0;
};

// Builds the signature and header chunk of a PNG with the given size and no picture data behind
// it. That is enough for a test that only asks whether the header lets the data through to the
// codec.
std::vector<std::uint8_t> pngHeader(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {w, h}) {
        // Most significant byte first, as PNG stores its numbers.
        for (int shift = 24; shift >= 0; shift -= 8) {
            b.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    // Bit depth 8 and colour type 6 (RGBA), three zero bytes for compression, filter and
    // interlace, and four zero bytes in the checksum's place.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// Puts a short application segment before the frame header, so a reader must skip by segment
// length to find the size. The frame marker is C2 (progressive), whereas the photo test above uses
// C0. Height comes before width, two bytes each, so sides up to 65535 can be written.
std::vector<std::uint8_t> jpegHeader(int w, int h)
{
    return {0xFF,
            0xD8,
            0xFF,
            0xE0,
            0x00,
            0x04,
            0x00,
            0x00,
            0xFF,
            0xC2,
            0x00,
            0x11,
            0x08,
            static_cast<std::uint8_t>(h >> 8),
            static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w),
            0x03};
}

// Picture bytes from the web may claim any size: only PNG and JPEG headers within the pixel limit reach the decoder,
// which would otherwise allocate by the header before it found the data short.
TEST_F(DrawingTest, OnlyPngAndJpegWithinThePixelLimitReachTheCodec)
{
    struct Case
    {
        const char* label;
        std::vector<std::uint8_t> bytes;
        // Whether the codec should be called. As the counting codec accepts everything, it is also
        // whether decoding should succeed.
        bool reaches;
    };
    // 4096 × 4096 and 16384 × 1024 both make exactly 16777216 pixels and pass; one more row is
    // refused. 16385 × 1 has few pixels but a side over the limit, so the two limits are checked
    // apart from each other.
    const std::vector<Case> cases = {
        {"png at the limit", pngHeader(4096, 4096), true},
        {"png one row over", pngHeader(4096, 4097), false},
        {"png wide and flat", pngHeader(16384, 1024), true},
        {"png over a side", pngHeader(16385, 1), false},
        {"jpeg small", jpegHeader(640, 480), true},
        {"jpeg huge", jpegHeader(60000, 60000), false},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, false},
        {"text", {'h', 'e', 'l', 'l', 'o'}, false},
    };
    auto codec = std::make_shared<CountingCodec>();
    // Shared state, restored at the end of the test. The checks in between are EXPECTs, which do
    // not leave the test early and so cannot skip the restoring line.
    engine::Media::shared().installImageCodec(codec);
    for (const auto& c : cases) {
        const int before = codec->calls;
        const bool decoded = Image::decode(c.bytes.data(), c.bytes.size()).has_value();
        EXPECT_EQ(codec->calls - before, c.reaches ? 1 : 0) << c.label;
        EXPECT_EQ(decoded, c.reaches) << c.label;
    }
    // The texture cache must hold back the same data. The codec installed here would have returned
    // a picture, so a null result means it was not asked, and the key must stay without an entry.
    EXPECT_FALSE(app.director().getTextureCache()->addImageData(jpegHeader(60000, 60000), "CustomHead/1.png"));
    EXPECT_EQ(app.director().getTextureCache()->getTextureForKey("CustomHead/1.png"), nullptr);
    engine::Media::shared().installImageCodec(engine::Media::builtinImageCodec());
}

TEST_F(DrawingTest, AtlasFramesAreCutFromTheirPictureAndFramesOutsideItAreRefused)
{
    files.picture("cards/PinCard.png", 64, 32, kRed);
    files.write("cards/PinCard.plist",
                R"({"format":"velmora-atlas","version":1,"texture":"PinCard.png",
                    "frames":{"mid0x01.png":[0,0,32,32],"max0x1A.png":[32,0,32,32],"bad.png":[40,0,32,32]}})");
    auto* cache = app.director().getSpriteFrameCache();
    // The texture name is looked up beside the plist, in cards/. "bad.png" starts at x 40 and is
    // 32 wide, so it would end at 72 in a picture 64 wide; only that frame is dropped, and the
    // load as a whole still succeeds.
    ASSERT_TRUE(cache->addSpriteFramesWithFile("cards/PinCard.plist"));
    auto card = Sprite::createWithSpriteFrameName("max0x1A.png");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->getTextureRect(), Rect(32, 0, 32, 32));
    EXPECT_EQ(card->getContentSize(), Size(32, 32));
    EXPECT_FALSE(cache->hasSpriteFrame("bad.png"));
    // This atlas does not mention mipmaps, so they stay off.
    EXPECT_FALSE(card->getTexture()->isMipmapped());
    cache->removeSpriteFramesFromFile("cards/PinCard.plist");
    EXPECT_FALSE(cache->hasSpriteFrame("mid0x01.png"));
}

TEST_F(DrawingTest, AnAtlasCanAskForMipmaps)
{
    files.picture("cards/Small.png", 64, 32, kRed);
    files.write("cards/Small.plist", R"({"format":"velmora-atlas","version":1,"texture":"Small.png","mipmaps":true,
                    "frames":{"a.png":[0,0,32,32]}})");
    ASSERT_TRUE(app.director().getSpriteFrameCache()->addSpriteFramesWithFile("cards/Small.plist"));
    auto card = Sprite::createWithSpriteFrameName("a.png");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->getTexture()->isMipmapped());
    ASSERT_NE(card->getTexture()->levels(), nullptr);
    // The longer side halves from 64 to 1 in six steps, which makes seven levels with the full
    // picture. The shorter side reaches 1 earlier and stays there: 2 × 1, then 1 × 1.
    EXPECT_EQ(card->getTexture()->levels()->levels.size(), 7u); // 64 × 32 down to 1 × 1
}

TEST_F(DrawingTest, ReplacingACachedPictureChangesEverySpriteShowingIt)
{
    auto* cache = app.director().getTextureCache();
    auto texture = cache->addImage(Image(10, 10, kRed), "CustomHead/7.png");
    auto head = Sprite::createWithTexture(texture);
    head->setPosition(50, 50);
    scene->addChild(head);
    EXPECT_EQ(app.director().renderFrame().pixel(50, 750), kRed);
    // Adding under a key in use puts the new pixels into the existing texture object. The sprite
    // keeps its pointer and needs no notice; a new object would leave it showing the old picture.
    cache->addImage(Image(10, 10, {0, 255, 0, 255}), "CustomHead/7.png");
    EXPECT_EQ(cache->getTextureForKey("CustomHead/7.png"), texture);
    EXPECT_EQ(app.director().renderFrame().pixel(50, 750), Color4B(0, 255, 0, 255));
}

// Line breaking on the estimated metrics (half the size for ASCII, the size for any other character), whose widths
// are known exactly.
class EstimatedTextTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        Media::shared().installFontRasterizer(Media::estimatedFontRasterizer());
        DrawingTest::SetUp();
    }
    // Later tests in the same run expect the built-in rasterizer again.
    void TearDown() override { Media::shared().installFontRasterizer(Media::builtinFontRasterizer()); }
};

// Text, the width it is broken at, and the lines expected. At the test's font size of 20 an ASCII
// character is 10 wide and any other 20.
struct WrapCase
{
    const char* text;
    float width;
    std::vector<std::string> lines;
};

class LabelWrapping : public EstimatedTextTest, public ::testing::WithParamInterface<WrapCase>
{};

TEST_P(LabelWrapping, BreaksLinesAtTheWidth)
{
    // Height 0 leaves the height open: it grows by one line height per line, while the width stays
    // as asked even if the lines are shorter.
    auto label = Label::createWithSystemFont(GetParam().text, "", 20, Size(GetParam().width, 0));
    EXPECT_EQ(label->getLines(), GetParam().lines);
    EXPECT_FLOAT_EQ(label->getContentSize().width, GetParam().width);
    EXPECT_FLOAT_EQ(label->getContentSize().height, label->getLineHeight() * GetParam().lines.size());
}

// At width 100 five Chinese characters fit and the sixth wraps. "hello world" needs 110, so it
// breaks at the space, which belongs to neither line. At 400 only the newline breaks. A word of 12
// letters (120) has no space and is cut after ten. In the last case the full stop stays with the
// fifth character although that line is then 120 wide, because it must not begin a line.
INSTANTIATE_TEST_SUITE_P(Drawing, LabelWrapping,
                         ::testing::Values(WrapCase{"一二三四五六", 100, {"一二三四五", "六"}},
                                           WrapCase{"hello world again", 100, {"hello", "world", "again"}},
                                           WrapCase{"账号不能为空!\n第二行", 400, {"账号不能为空!", "第二行"}},
                                           WrapCase{"abcdefghijkl", 100, {"abcdefghij", "kl"}},
                                           WrapCase{"一二三四五。六", 100, {"一二三四五。", "六"}}));

TEST_F(EstimatedTextTest, LabelWithoutDimensionsTakesTheSizeOfItsText)
{
    auto label = Label::createWithSystemFont("ID:12", "Arial", 20);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 50.0f);
    // A new text is measured again: three wide characters (60) plus the colon and six digits (70)
    // make 130.
    label->setString("房间号:123456");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20.0f * 3 + 10.0f * 7);
    EXPECT_EQ(label->getLines().size(), 1u);
}

TEST_F(DrawingTest, CharMapLabelCutsOneCellPerCharacter)
{
    files.picture("digits.png", 200, 30, kRed); // ten cells of 20 × 30, '0' to '9'
    auto label = Label::createWithCharMap("digits.png", 20, 30, '0');
    ASSERT_TRUE(label);
    label->setString("907");
    EXPECT_EQ(label->getContentSize(), Size(60, 30));
    scene->addChild(label);
    const DrawList& list = app.director().getDrawList();
    ASSERT_EQ(list.commands.size(), 3u);
    // A cell's x is the distance from the start character times the cell width: '9' gives 9 * 20 =
    // 180, '0' gives 0 and '7' gives 140.
    EXPECT_EQ(list.commands[0].source, Rect(180, 0, 20, 30));
    EXPECT_EQ(list.commands[1].source, Rect(0, 0, 20, 30));
    EXPECT_EQ(list.commands[2].source, Rect(140, 0, 20, 30));
}

TEST_F(DrawingTest, BitmapFontLabelPlacesGlyphsByTheirAdvance)
{
    files.picture("fnt/score.png", 64, 32, kRed);
    files.write("fnt/score.fnt", R"({"format":"velmora-bmfont","version":1,"texture":"score.png","lineHeight":32,
        "glyphs":{"1":{"rect":[0,0,16,32],"advance":18},"胡":{"rect":[16,0,32,32],"advance":34},
                  "x":{"rect":[60,0,16,32]}}})");
    auto label = Label::createWithBMFont("fnt/score.fnt", "11胡");
    ASSERT_TRUE(label);
    // The width adds up the advances, 18 + 18 + 34 = 70, and not the glyph rectangles, which would
    // give 64.
    EXPECT_EQ(label->getContentSize(), Size(18 + 18 + 34, 32));
    scene->addChild(label);
    const DrawList& list = app.director().getDrawList();
    // Glyph "x" would run from 60 to 76 in a picture 64 wide. Dropping it does not make the font
    // fail, and the label's three characters still draw one quad each.
    ASSERT_EQ(list.commands.size(), 3u); // the glyph outside the picture was refused when loading
    EXPECT_EQ(list.commands[2].source, Rect(16, 0, 32, 32));
}

TEST_F(DrawingTest, CircleClipShowsChildrenOnlyInsideTheCircle)
{
    auto stencil = DrawNode::create();
    stencil->drawSolidCircle({0, 0}, 50, 360, {255, 255, 255, 255});
    auto clip = ClippingNode::create(stencil);
    // The stencil's circle is centred on the clip node's own origin, so this moves circle and
    // children together. Row 400 of the frame is also y 400, the screen being 800 high.
    clip->setPosition(640, 400);
    auto fill = LayerColor::create(kRed, 200, 200);
    // Centres the 200 × 200 square on the circle, so it reaches well past the radius of 50 on each
    // side.
    fill->setPosition(-100, -100);
    clip->addChild(fill);
    scene->addChild(clip);
    Image frame = app.director().renderFrame();
    EXPECT_EQ(frame.pixel(640, 400), kRed);
    EXPECT_EQ(frame.pixel(640 + 45, 400), kRed);
    EXPECT_EQ(frame.pixel(640 + 55, 400), kBlack);
    // 40 to the right and 40 up is about 56.6 from the centre: inside the square, outside the
    // circle.
    EXPECT_EQ(frame.pixel(640 + 40, 400 - 40), kBlack); // the square's corner is cut off
}

TEST_F(DrawingTest, PictureStencilClipsToItsOpaquePixels)
{
    Image mask(100, 20, {255, 255, 255, 255});
    for (int y = 0; y < 20; ++y) {
        for (int x = 50; x < 100; ++x) {
            mask.setPixel(x, y, {0, 0, 0, 0}); // the right half is transparent
        }
    }
    auto stencil = Sprite::createWithTexture(Texture::create(mask));
    // Puts the mask's lower left corner at the clip's origin, exactly over the 100 × 20 layer. A
    // centred anchor would shift it by half its size.
    stencil->setAnchorPoint({0, 0});
    auto clip = ClippingNode::create(stencil);
    auto text = LayerColor::create(kRed, 100, 20);
    clip->addChild(text);
    clip->setPosition(0, 0);
    scene->addChild(clip);
    Image frame = app.director().renderFrame();
    // Row 790 is y 10, the middle of the 20-pixel strip. x 25 lies under the opaque half of the
    // mask and x 75 under the transparent one.
    EXPECT_EQ(frame.pixel(25, 790), kRed);
    EXPECT_EQ(frame.pixel(75, 790), kBlack);
}

TEST_F(DrawingTest, RenderTextureDrawsANodeFromItsOwnOrigin)
{
    auto target = RenderTexture::create(20, 20);
    ASSERT_TRUE(target);
    auto square = LayerColor::create(kRed, 10, 10);
    square->setPosition(10, 0);
    auto parent = Node::create();
    parent->setPosition(500, 500);
    parent->addChild(square);
    // The square's own position does count: it covers x 10 to 20 and y 0 to 10, which are rows 10
    // to 20 of the picture. With the parent's 500 added it would miss the 20 × 20 target
    // altogether.
    target->render(square.get()); // the parent's position does not count
    EXPECT_EQ(target->getImage().pixel(15, 15), kRed);
    EXPECT_EQ(target->getImage().pixel(5, 15), Color4B(0, 0, 0, 0));
    EXPECT_EQ(target->getImage().pixel(15, 5), Color4B(0, 0, 0, 0)); // rows from the top: y 5 is above the square
}

TEST_F(DrawingTest, AnimatedSpritePlaysItsNamedAnimationsOnceOrLooped)
{
    // The three pictures differ in size, so the sprite's content size tells which frame is
    // showing.
    files.picture("anim/a1.png", 10, 10, kRed);
    files.picture("anim/a2.png", 12, 12, kRed);
    files.picture("anim/b1.png", 14, 14, kRed);
    files.write("anim/operate.ExportJson", R"({"format":"velmora-animations","version":1,"animations":{
        "chi":{"frames":["a1.png","a2.png"],"delay":0.1},
        "baojing":{"frames":["b1.png","a1.png"],"delay":0.1,"loop":true}}})");
    auto anim = AnimatedSprite::create("anim/operate.ExportJson");
    ASSERT_TRUE(anim);
    scene->addChild(anim);
    EXPECT_TRUE(anim->hasAnimation("chi"));
    // An unknown name is refused with false and nothing else.
    EXPECT_FALSE(anim->play("tilong"));
    ASSERT_TRUE(anim->play("chi"));
    app.runFrame();
    EXPECT_EQ(anim->getContentSize(), Size(10, 10));
    // Each frame lasts 0.1 s, so the second one is showing now. Both are over after 0.2 s, and
    // "chi" has no loop entry, so it stops during the next run.
    app.runFor(0.1);
    EXPECT_EQ(anim->getContentSize(), Size(12, 12));
    app.runFor(0.2);
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->play("baojing"));
    // One round of "baojing" takes 0.2 s; after five of them only a looping animation is still
    // playing.
    app.runFor(1.0);
    EXPECT_TRUE(anim->isPlaying());
    anim->stop();
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(DrawingTest, ParticleEffectPlaysOnceAndRemovesItself)
{
    auto effect = ParticleSystem::create("platform/particle/bigwin_blowout_2.plist");
    ASSERT_TRUE(effect) << "the effect file ships among the resources";
    effect->setPosition(640, 400);
    scene->addChild(effect, 100000001);
    app.runFor(0.2);
    EXPECT_GT(effect->getParticleCount(), 10u);
    // Nothing else in the scene draws, and each particle is one command.
    EXPECT_EQ(app.director().getDrawList().commands.size(), effect->getParticleCount());
    app.runFor(0.4);
    // 0.6 s have passed and emission is over, but the effect stays active while its last particles
    // live.
    EXPECT_TRUE(effect->isActive());
    // The time is now 2.1 s, past the 0.5 + 1.2 = 1.7 s at which the last particle can end. The
    // effect must then have taken itself out of the scene.
    app.runFor(1.5); // emission ended at 0.5 s; the longest life is 1.2 s
    EXPECT_FALSE(effect->isActive());
    EXPECT_EQ(effect->getParent(), nullptr);
    // Readable JSON whose format entry names another kind of file is refused.
    files.write("bad.plist", R"({"format":"velmora-atlas"})");
    EXPECT_FALSE(ParticleSystem::create("bad.plist"));
}

TEST_F(DrawingTest, AdditiveParticlesAddTheirLight)
{
    files.picture("fx/dot.png", 8, 8, {255, 40, 0, 255});
    files.write("fx/spark.plist", R"({"format":"velmora-particles","version":1,"texture":"dot.png","duration":-1,
        "emissionRate":200,"life":[1,1],"speed":[0,0],"startSize":[40,40],"endSize":[40,40],
        "startColor":[255,255,255,255],"endColor":[255,255,255,255],"additive":true})");
    // The green is below the particles because it is added first, which also puts the particles'
    // commands last in the list.
    auto background = LayerColor::create({0, 100, 0, 255}, 1280, 800);
    scene->addChild(background);
    auto sparks = ParticleSystem::create("fx/spark.plist");
    ASSERT_TRUE(sparks);
    sparks->setPosition(640, 400);
    scene->addChild(sparks);
    // Particles with speed 0 and a constant size stay stacked on the emitter, so the pixel read
    // below is certain to be covered.
    app.runFor(0.1);
    const DrawList& list = app.director().getDrawList();
    ASSERT_GT(list.commands.size(), 1u);
    EXPECT_EQ(list.commands.back().blend, BlendMode::Additive);
    const Color4B centre = app.director().renderFrame().pixel(640, 400);
    EXPECT_EQ(centre.r, 255);
    // Added light can only raise the background's green of 100. Ordinary blending of the opaque
    // dot would have replaced it by the dot's own 40.
    EXPECT_GE(centre.g, 100) << "the green below shows through the light";
}

} // namespace

namespace {

// A 30 × 30 picture of nine 10 × 10 fields, each its own colour: row r, column c is (80c + 40, 80r + 40, 100).
engine::Image ninePatch()
{
    Image image(30, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Integer division turns a pixel into its field: x 0 to 9 is column 0, 10 to 19 column
            // 1, 20 to 29 column 2. The largest value is 80 * 2 + 40 = 200, which fits a byte.
            image.setPixel(x, y,
                           {static_cast<std::uint8_t>(80 * (x / 10) + 40),
                            static_cast<std::uint8_t>(80 * (y / 10) + 40), 100, 255});
        }
    }
    return image;
}

// The colour expected from the field at this row and column. It repeats the formula of
// ninePatch(), so the two have to change together.
Color4B field(int row, int col)
{
    return {static_cast<std::uint8_t>(80 * col + 40), static_cast<std::uint8_t>(80 * row + 40), 100, 255};
}

struct NineSliceCase
{
    const char* label;
    // In the order left, top, right, bottom, measured in pixels of the picture.
    CapInsets insets;
    Size size;
    // Runs parallel to `screen`: entry i of both describes the same quad, so the two lists need
    // equal lengths.
    std::vector<Rect> sources; // the quads' source rectangles, in drawing order
    std::vector<Rect> screen;  // the quads on screen (sprite at the origin, anchor 0, y up)
};

class NineSlice : public DrawingTest, public ::testing::WithParamInterface<NineSliceCase>
{};

TEST_P(NineSlice, CutsThePictureIntoQuadsThatKeepTheCorners)
{
    const NineSliceCase& c = GetParam();
    auto sprite = Sprite::createWithTexture(Texture::create(ninePatch()));
    sprite->setAnchorPoint({0, 0});
    sprite->setCapInsets(c.insets);
    sprite->setContentSize(c.size);
    scene->addChild(sprite);
    const DrawList& list = app.director().getDrawList();
    // Stops here on a wrong count, because the loop below indexes the draw list by the expected
    // quads.
    ASSERT_EQ(list.commands.size(), c.sources.size()) << c.label;
    for (std::size_t i = 0; i < c.sources.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        EXPECT_EQ(cmd.source, c.sources[i]) << c.label << " quad " << i;
        // Corners 0 and 2 are opposite, lower left and upper right, so their difference gives the
        // size of the drawn rectangle.
        const Rect drawn(cmd.corners[0].x, cmd.corners[0].y, cmd.corners[2].x - cmd.corners[0].x,
                         cmd.corners[2].y - cmd.corners[0].y);
        EXPECT_EQ(drawn, c.screen[i]) << c.label << " quad " << i;
    }
}

// At 300 × 100 the corners stay 10 × 10 and the middle gets 280 × 80. A width of 10 cannot hold
// two borders of 10, so each shrinks to 5 and the empty middle column is dropped, leaving six
// quads. Insets of 40 and 20 exceed the picture's 30 and are scaled to 20 and 10; no middle is
// left in the picture, so nothing is drawn between x 20 and 80. With only a bottom inset the rest
// is one stretched quad, and without insets the whole picture is.
INSTANTIATE_TEST_SUITE_P(
    Drawing, NineSlice,
    ::testing::Values(
        // Rows top to bottom in the picture are drawn top to bottom on screen (y up: the top row is the highest).
        NineSliceCase{"stretched wide",
                      {10, 10, 10, 10},
                      {300, 100},
                      {Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), Rect(20, 0, 10, 10), Rect(0, 10, 10, 10),
                       Rect(10, 10, 10, 10), Rect(20, 10, 10, 10), Rect(0, 20, 10, 10), Rect(10, 20, 10, 10),
                       Rect(20, 20, 10, 10)},
                      {Rect(0, 90, 10, 10), Rect(10, 90, 280, 10), Rect(290, 90, 10, 10), Rect(0, 10, 10, 80),
                       Rect(10, 10, 280, 80), Rect(290, 10, 10, 80), Rect(0, 0, 10, 10), Rect(10, 0, 280, 10),
                       Rect(290, 0, 10, 10)}},
        NineSliceCase{"smaller than the corners",
                      {10, 10, 10, 10},
                      {10, 40},
                      {Rect(0, 0, 10, 10), Rect(20, 0, 10, 10), Rect(0, 10, 10, 10), Rect(20, 10, 10, 10),
                       Rect(0, 20, 10, 10), Rect(20, 20, 10, 10)},
                      {Rect(0, 30, 5, 10), Rect(5, 30, 5, 10), Rect(0, 10, 5, 20), Rect(5, 10, 5, 20),
                       Rect(0, 0, 5, 10), Rect(5, 0, 5, 10)}},
        NineSliceCase{"insets wider than the picture",
                      {40, 0, 20, 0},
                      {90, 30},
                      {Rect(0, 0, 20, 30), Rect(20, 0, 10, 30)},
                      {Rect(0, 0, 20, 30), Rect(80, 0, 10, 30)}},
        NineSliceCase{"one side only",
                      {0, 0, 0, 10},
                      {30, 60},
                      {Rect(0, 0, 30, 20), Rect(0, 20, 30, 10)},
                      {Rect(0, 10, 30, 50), Rect(0, 0, 30, 10)}},
        NineSliceCase{"no insets", {0, 0, 0, 0}, {60, 60}, {Rect(0, 0, 30, 30)}, {Rect(0, 0, 60, 60)}}));

TEST_F(DrawingTest, ANineSlicePanelKeepsItsBordersWhenItGrowsLikeTheChiList)
{
    // The chi list's panel is 90·n + 50 wide: for every n its left border shows the left column of the picture and
    // its middle the picture's middle, never a stretched border.
    auto tex = Texture::create(ninePatch());
    auto image = ui::ImageView::create();
    image->setTexture(tex);
    // The panel is to take the size set in the loop and not follow its 30 × 30 texture.
    image->ignoreContentAdaptWithSize(false);
    image->setCapInsets({10, 10, 10, 10});
    image->setAnchorPoint({0, 0});
    image->setPosition(100, 100);
    scene->addChild(image);
    for (int n = 1; n <= 4; ++n) {
        const float w = 90.0f * n + 50;
        // The same node is resized each time, so its quads have to be worked out again: widths
        // 140, 230, 320 and 410.
        image->setContentSize({w, 200});
        const Image frame = app.director().renderFrame();
        const int top = 800 - 100 - 200; // the picture's top row on screen (y down)
        EXPECT_EQ(frame.pixel(105, top + 5), field(0, 0)) << n;
        EXPECT_EQ(frame.pixel(100 + static_cast<int>(w) - 5, top + 195), field(2, 2)) << n;
        // At n = 1 the panel is 140 wide, and a plainly stretched left column would reach to about
        // x 146. x 130 is therefore inside it and would show field(1, 0); with larger n that
        // column would be wider still.
        EXPECT_EQ(frame.pixel(130, top + 100), field(1, 1)) << n; // without 9-slice: the left column
        EXPECT_EQ(frame.pixel(100 + static_cast<int>(w) / 2, top + 5), field(0, 1)) << n;
    }
}

} // namespace
