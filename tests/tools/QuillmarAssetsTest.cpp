// The card table's generated resources, read back the way the client reads them: every name the table screen, its
// dialogs and its sound table load exists under the generated resources, the atlases, fonts and animations load in
// the engine with the frames and glyphs they must have, the cards follow their colour and size rules, and every
// ".mp3" is a real MPEG audio stream of a sensible length (and decodes in the SDL build).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AnimatedSprite.h"
#include "engine/AudioSdl.h"
#include "engine/BitmapFont.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteFrameCache.h"
#include "engine/backend/headless/HeadlessApp.h"

namespace velmora::test {
namespace {

// Resource names go from the fixed lists (namedPictures, namedSounds, cardBytes) through resolve
// to a path and through readFile to raw bytes, which the tests then measure, decode or compare.
// Plain tests need only those bytes. Tests on CardAtlasTest also start a headless app and look up
// frames, clips, particles and fonts through the engine. CardPixelsTest goes one step further: it
// pairs the frame rectangles from the plist with the decoded atlas picture, so that ink can count
// the colours inside a single card. A file that can't be opened reads as an empty vector, so the
// tests that need a file to be present check the resolved path first.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tests take an empty result to mean that the name was not found under any search path, and
// report it as missing.
std::string resolve(const std::string& name)
{
    return engine::FileUtils::shared().fullPathForFilename(name);
}

// Gives the 20 card bytes, small and big form of each value side by side: 0x01, 0x11, 0x02, 0x12
// and so on up to 0x0A, 0x1A. The low four bits hold the value and 0x10 marks the big form. The
// back, 0x00, is left out, so a test that wants it has to add it.
std::vector<std::uint8_t> cardBytes()
{
    std::vector<std::uint8_t> bytes;
    for (int v = 1; v <= 10; ++v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(0x10 + v));
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------------------------------

struct PictureCase
{
    std::string name;
    int width = 0; // 0: any size
    // Compared whenever width is not 0, so a case that gives a width must give its height too.
    int height = 0;
};

// The pictures with irregular names are written out; the operation buttons and the expressions
// follow a pattern and are added by the loops at the end.
std::vector<PictureCase> namedPictures()
{
    std::vector<PictureCase> list = {
        // Loaded by name by the table screen, the play flow, the chi choices and the result dialogs.
        {"Quillmar/imgBanker1.png", 46, 46},
        {"Quillmar/imgBanker2.png", 46, 46},
        {"Quillmar/imgHeadBoy.png", 96, 96},
        {"Quillmar/imgHeadGirl.png", 96, 96},
        {"Quillmar/imgHeadNull.png", 96, 96},
        {"Quillmar/imgCoinIcon.png", 40, 40},
        {"Quillmar/imgSelectChiCardBg1.png", 86, 232},
        {"Quillmar/RltRound/imgRltType1.png", 96, 54},
        {"Quillmar/RltRound/imgRltType2.png", 96, 54},
        {"Quillmar/RltRound/imgRltType3.png", 96, 54},
        {"Quillmar/RltRound/imgIconChi.png", 40, 24},
        {"Quillmar/RltRound/imgIconPeng.png", 40, 24},
        {"Quillmar/RltRound/imgIconKan.png", 40, 24},
        {"Quillmar/RltRound/imgIconTi.png", 40, 24},
        {"Quillmar/RltRound/imgIconSao.png", 40, 24},
        {"Quillmar/RltRound/imgIconPao.png", 40, 24},
        {"Quillmar/RltRound/imgIconNull.png", 40, 24},
        {"Quillmar/RltFinish/imgTitleWin.png", 420, 110},
        {"Quillmar/RltFinish/imgTitleLoss.png", 420, 110},
        {"RltFinish/imgLossBg.png", 270, 470}, // at the resource root, without the game's folder
        {"RltFinish/imgWinBg.png", 270, 470},
        // Named by the scene files of the table and its dialogs.
        {"Quillmar/Table/imgTableBg.png", 1280, 800},
        {"Quillmar/Table/imgInfoBg.png", 440, 52},
        {"Quillmar/Table/imgUserBase.png", 170, 58},
        {"Quillmar/Table/imgHeadFrame.png", 112, 120},
        {"Quillmar/Table/imgHeadFrameBanker.png", 112, 120},
        {"Quillmar/Table/imgReady.png", 70, 40},
        {"Quillmar/Table/imgUserTip.png", 70, 40},
        {"Quillmar/Table/imgRoomOwner.png", 46, 46},
        {"Quillmar/Table/imgHePaiIcon.png", 46, 46},
        {"Quillmar/Table/imgIPBg.png", 330, 150},
        {"Quillmar/Table/imgChatBubble.png", 300, 70},
        {"Quillmar/Table/imgVoicePlay.png", 44, 44},
        {"Quillmar/Table/imgCardBox.png", 92, 118},
        {"Quillmar/Table/imgArrow.png", 44, 34},
        {"Quillmar/Table/btnGold.png", 210, 78},
        {"Quillmar/Table/btnGold_press.png", 210, 78},
        {"Quillmar/Table/btnDark.png", 210, 78},
        {"Quillmar/Table/btnDark_press.png", 210, 78},
        {"Quillmar/Table/btnSetting.png", 72, 72},
        {"Quillmar/Table/btnSetting_press.png", 72, 72},
        {"Quillmar/Table/btnChat.png", 72, 72},
        {"Quillmar/Table/btnChat_press.png", 72, 72},
        {"Quillmar/Table/btnVoice.png", 72, 72},
        {"Quillmar/Table/btnVoice_press.png", 72, 72},
        {"Quillmar/Table/imgChatPanelBg.png", 440, 560},
        {"Quillmar/Table/btnTab.png", 190, 60},
        {"Quillmar/Table/btnTab_press.png", 190, 60},
        {"Quillmar/Table/imgChatCell.png", 400, 52},
        {"Quillmar/Table/imgRecording.png", 220, 220},
        {"Quillmar/Table/imgTipStrip.png", 560, 44},
        {"Quillmar/Table/imgOutLine.png", 1280, 24},
        {"Quillmar/Table/imgChiPanelBg.png", 320, 280},
        {"Quillmar/Table/imgChiItem.png", 80, 226},
        {"Quillmar/Table/btnClose.png", 58, 58},
        {"Quillmar/Table/btnClose_press.png", 58, 58},
        {"Quillmar/Table/imgDialogBg.png", 600, 340},
        {"Quillmar/RltRound/imgBg.png", 1180, 740},
        {"Quillmar/RltRound/imgTitle.png", 360, 90},
        {"Quillmar/RltRound/imgRowBg.png", 1120, 146},
        {"Quillmar/RltRound/imgHeadBack.png", 112, 120},
        {"Quillmar/RltRound/imgHuBack.png", 170, 56},
        {"Quillmar/RltFinish/imgBg.png", 1220, 760},
        {"Quillmar/RltFinish/imgShine.png", 640, 300},
        {"Quillmar/RltFinish/imgBigWinner.png", 110, 110},
        {"Quillmar/RltFinish/imgPaoWang.png", 110, 110},
        {"Quillmar/RltFinish/imgOpenUser.png", 64, 40},
    };
    for (const char* op : {"btnChi", "btnPeng", "btnHu", "btnGuo"}) {
        // The hu button is larger than the other three: 136 pixels square against 116.
        const int size = std::string(op) == "btnHu" ? 136 : 116;
        // The empty suffix is the normal state, so btnHu gives btnHu.png, btnHu_press.png and
        // btnHu_dis.png, all of one size.
        for (const char* state : {"", "_press", "_dis"}) {
            list.push_back({std::string("Quillmar/Table/") + op + state + ".png", size, size});
        }
    }
    // Numbering starts at 1 and has no leading zero: express1.png to express31.png. These lie
    // under Games/, unlike the table's own pictures.
    for (int i = 1; i <= 31; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Games/Quillmar/Express/express%d.png", i);
        list.push_back({name, 90, 90});
    }
    return list;
}

TEST(QuillmarAssets, TheGameFolderIsAmongTheSearchPathsSoTheGameIsRegistered)
{
    EXPECT_TRUE(engine::FileUtils::shared().isDirectoryExist("Quillmar"));
}

// Missing or unreadable pictures are fatal and end the test at the first one, since there is
// nothing to measure. A wrong size is not fatal, so one run reports all wrong sizes up to that
// point.
TEST(QuillmarAssets, EveryNamedPictureExistsWithItsSize)
{
    for (const auto& c : namedPictures()) {
        SCOPED_TRACE(c.name);
        const std::string path = resolve(c.name);
        ASSERT_FALSE(path.empty()) << "missing";
        const auto bytes = readFile(path);
        // The size comes from the file's own bytes, so a file with the right name but other
        // content gives no value and fails below.
        const auto size = engine::Image::probeSize(bytes.data(), bytes.size());
        ASSERT_TRUE(size.has_value()) << "not a picture";
        if (c.width != 0) {
            EXPECT_EQ(size->width, c.width);
            EXPECT_EQ(size->height, c.height);
        }
    }
}

// Compares each file with all earlier ones byte by byte, 465 pairs for 31 pictures. Two missing
// files would both read as empty and count as a repeat; that each one exists is checked by the
// size test above.
TEST(QuillmarAssets, ExpressionsAreThirtyOneDifferentPictures)
{
    std::vector<std::vector<std::uint8_t>> seen;
    for (int i = 1; i <= 31; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Games/Quillmar/Express/express%d.png", i);
        const auto bytes = readFile(resolve(name));
        for (const auto& other : seen) {
            EXPECT_NE(bytes, other) << name << " repeats an earlier expression";
        }
        seen.push_back(bytes);
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// The card atlas
// ---------------------------------------------------------------------------------------------------------------------

class CardAtlasTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so the app exists before SetUp runs and is
    // torn down after the test body.
    engine::HeadlessApp app;
    engine::SpriteFrameCache* cache() { return engine::Director::getInstance()->getSpriteFrameCache(); }
};

struct SizeCase
{
    // First part of the frame name, as frameName puts it together.
    const char* prefix;
    float width, height;
};
// Card sizes in the atlas by prefix. The pixel tests also use them, to reach each card at each
// size and to work out the area of the back.
const SizeCase kSizes[] = {{"min", 39, 50}, {"mid", 72, 92}, {"max", 96, 124}};

// Prefix "min" and card 0x1A give "min0x1A.png". The hex digits are upper case here, while the
// spoken card files use lower case, so the two formats can't be shared where names are
// case-sensitive.
std::string frameName(const char* prefix, std::uint8_t card)
{
    char name[24];
    std::snprintf(name, sizeof name, "%s0x%02X.png", prefix, card);
    return name;
}

// Checks 21 frames for each of the three sizes, the 20 cards and the back, and then the two frame
// pictures that have no size prefix.
TEST_F(CardAtlasTest, HoldsEveryRealCardAndTheBackInThreeSizesAndTheTwoFrames)
{
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("Quillmar/PinCard.plist"));
    for (const auto& size : kSizes) {
        std::vector<std::uint8_t> bytes = cardBytes();
        // The back has a frame in each size like a card, so it goes through the same checks.
        bytes.push_back(0x00);
        for (const auto card : bytes) {
            const auto frame = cache()->getSpriteFrameByName(frameName(size.prefix, card));
            ASSERT_TRUE(frame) << frameName(size.prefix, card);
            EXPECT_EQ(frame->getOriginalSize().width, size.width) << frameName(size.prefix, card);
            EXPECT_EQ(frame->getOriginalSize().height, size.height) << frameName(size.prefix, card);
        }
        // Bytes that are not cards have no frame of their own (the screen prints them as 00).
        for (const std::uint8_t notACard : {0x0B, 0x10, 0x1B, 0xFF}) {
            EXPECT_FALSE(cache()->hasSpriteFrame(frameName(size.prefix, notACard)));
        }
    }
    for (const char* name : {"frame1.png", "frame2.png"}) {
        const auto frame = cache()->getSpriteFrameByName(name);
        ASSERT_TRUE(frame) << name;
        EXPECT_EQ(frame->getOriginalSize().width, 105);
        EXPECT_EQ(frame->getOriginalSize().height, 269);
    }
    // Cards are drawn at a fraction of their size in the rows: the atlas asks for mipmaps.
    const auto back = cache()->getSpriteFrameByName(frameName("min", 0x00));
    // Both the frame and its texture must be there before the next line follows the pointers; the
    // fatal check stops the test otherwise.
    ASSERT_TRUE(back && back->getTexture());
    EXPECT_TRUE(back->getTexture()->isMipmapped());
}

// Pixel counts of one frame of the atlas texture: red ink (vermilion), dark ink, and the lacquer of the back.
struct Ink
{
    // ink adds a pixel to at most one of these, and pixels of other colours, such as a light card
    // face, go into none.
    int red = 0, black = 0, lacquer = 0;
};

// Needs the plist for where each frame lies and the PNG for its pixels, and the two must belong
// together, because the rectangles are used directly as coordinates in the decoded picture.
class CardPixelsTest : public CardAtlasTest
{
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests below can count on
    // loaded frames and a decoded texture.
    void SetUp() override
    {
        ASSERT_TRUE(cache()->addSpriteFramesWithFile("Quillmar/PinCard.plist"));
        const auto bytes = readFile(resolve("Quillmar/PinCard.png"));
        auto decoded = engine::Image::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded.has_value()) << "the atlas texture decodes";
        texture = std::move(*decoded);
    }
    // The frame name must exist in the cache, as the result is used without a check; CardAtlasTest
    // is where presence is tested. The rectangle is walked as it lies in the texture, with its
    // right and bottom edges excluded.
    Ink ink(const std::string& frameName)
    {
        Ink counts;
        const auto frame = cache()->getSpriteFrameByName(frameName);
        const auto& r = frame->getRect();
        for (int y = static_cast<int>(r.origin.y); y < static_cast<int>(r.origin.y + r.size.height); ++y) {
            for (int x = static_cast<int>(r.origin.x); x < static_cast<int>(r.origin.x + r.size.width); ++x) {
                const auto p = texture.pixel(x, y);
                // Leaves out transparent and half-transparent pixels, such as soft edges, whose
                // colour would blur the counts.
                if (p.a < 200) {
                    continue;
                }
                // The order of these tests matters, because red and lacquer overlap. A pixel of
                // (160, 50, 40) meets both conditions and counts as red; (120, 40, 30) is too dark
                // for red and counts as lacquer.
                if (p.r > 150 && p.g < 90 && p.b < 80) {
                    ++counts.red;
                } else if (p.r < 90 && p.g < 90 && p.b < 90) {
                    ++counts.black;
                } else if (p.r > 90 && p.r < 170 && p.g < 70 && p.b < 60) {
                    // With brighter reds already taken by the first branch, this is reached only
                    // for red values from 91 to 150.
                    ++counts.lacquer;
                }
            }
        }
        return counts;
    }
    // The whole decoded atlas, filled by SetUp and read by ink.
    engine::Image texture;
};

TEST_F(CardPixelsTest, TwoSevenAndTenAreVermilionTheOthersInk)
{
    for (const auto& size : kSizes) {
        for (const auto card : cardBytes()) {
            // The low four bits give the value for both forms: 0x07 and 0x17 are both 7, 0x1A is
            // 10.
            const int value = card & 0x0F;
            const bool red = value == 2 || value == 7 || value == 10;
            const Ink i = ink(frameName(size.prefix, card));
            SCOPED_TRACE(frameName(size.prefix, card));
            if (red) {
                // One ink must outweigh the other more than ten times: with 30 black pixels, over
                // 300 red ones are needed. Taking at least 1 for the other ink means that a card
                // with none of it still needs more than 10 pixels of its own, so a blank card
                // fails.
                EXPECT_GT(i.red, 10 * std::max(1, i.black));
            } else {
                EXPECT_GT(i.black, 10 * std::max(1, i.red));
            }
        }
    }
}

TEST_F(CardPixelsTest, BigCardsCarryMoreInkThanTheSmallCardOfTheSameValue)
{
    // The big form's character is drawn larger and its face has a second border: at every size it covers more of
    // the card than the small form of the same value, so the two read apart at a glance.
    for (const auto& size : kSizes) {
        for (int v = 1; v <= 10; ++v) {
            const Ink small = ink(frameName(size.prefix, static_cast<std::uint8_t>(v)));
            const Ink big = ink(frameName(size.prefix, static_cast<std::uint8_t>(0x10 + v)));
            // Red and black are added up so that one rule serves both colours of card. The big
            // form needs over 1.3 times the ink, in whole numbers: 205 small pixels give 2665 / 10
            // = 266, so the big card must have at least 267.
            EXPECT_GT(big.red + big.black, (small.red + small.black) * 13 / 10) << size.prefix << " value " << v;
        }
    }
}

TEST_F(CardPixelsTest, TheBackIsLacquerRed)
{
    for (const auto& size : kSizes) {
        const Ink back = ink(frameName(size.prefix, 0x00));
        // More than a quarter of the back must be lacquer. For the smallest size, 39 x 50 / 4 =
        // 487.5 is cut to 487, so 488 pixels are enough; the largest needs more than 2976.
        EXPECT_GT(back.lacquer, static_cast<int>(size.width * size.height / 4)) << size.prefix;
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Animations and fonts
// ---------------------------------------------------------------------------------------------------------------------

TEST_F(CardAtlasTest, AnimationFilesHoldTheNamedAnimations)
{
    struct Case
    {
        const char* file;
        std::vector<std::string> names;
        // Holds for all the animations named for the file; the length limits below apply only
        // where it is false.
        bool loops;
    };
    const Case cases[] = {
        {"Quillmar/Anim/operate.ExportJson", {"chi", "peng", "hu", "sao", "pao", "tilong", "dianpao"}, false},
        {"Quillmar/Anim/baojing.ExportJson", {"baojing"}, true},
        {"Quillmar/Anim/outcard.ExportJson", {"OutCardAnim"}, true},
    };
    for (const auto& c : cases) {
        const auto set = engine::AnimatedSprite::loadFile(c.file);
        ASSERT_TRUE(set) << c.file;
        for (const auto& name : c.names) {
            const auto clip = set->clips.find(name);
            // Fatal, since the lines below read through the iterator and must not do so when the
            // name is absent.
            ASSERT_NE(clip, set->clips.end()) << c.file << ": " << name;
            ASSERT_TRUE(clip->second.animation);
            EXPECT_GE(clip->second.animation->getFrames().size(), 4u) << name;
            EXPECT_EQ(clip->second.loop, c.loops) << name;
            if (!c.loops) {
                // A burst that fades within about a second, as the operation bar moves on.
                EXPECT_GT(clip->second.animation->getDuration(), 0.5f) << name;
                EXPECT_LT(clip->second.animation->getDuration(), 1.2f) << name;
            }
        }
    }
}

TEST_F(CardAtlasTest, TheHuSparkBurstIsAParticleEffectThatEnds)
{
    // The parent is there so that the end of the effect can be seen: the burst has finished when
    // it no longer has a parent.
    const auto parent = engine::Node::create();
    const auto burst = engine::ParticleSystem::create("Quillmar/Anim/huBurst.plist");
    ASSERT_TRUE(burst);
    // burst keeps its own hold on the system for the whole test, so this pointer stays valid after
    // the system has left its parent.
    auto* raw = burst.get();
    parent->addChild(burst);
    ASSERT_FALSE(raw->getConfig().texture.empty());
    // Fails only when both lookups come back empty: the texture may be named from a search path or
    // relative to the plist's folder.
    EXPECT_FALSE(resolve(raw->getConfig().texture).empty() &&
                 resolve("Quillmar/Anim/" + raw->getConfig().texture).empty())
        << "the spark picture exists";
    EXPECT_GE(raw->getConfig().duration, 0.0f) << "a burst, not an endless emitter";
    // It emits, then removes itself once its last spark is gone (a burst, not a loop).
    raw->update(0.1f);
    EXPECT_GT(raw->getParticleCount(), 0u);
    // At most 40 steps of 0.05 s, so with the first step the burst has 2.1 s to end. The parent is
    // checked before each step, so the system is not updated again once it has removed itself, and
    // an effect that never ends fails below instead of hanging the test.
    for (int i = 0; i < 40 && raw->getParent() != nullptr; ++i) {
        raw->update(0.05f);
    }
    EXPECT_EQ(raw->getParent(), nullptr);
}

// Digits of equal advance keep a score's width steady and its columns in line whatever the number.
// The signs and the hu character only have to exist; their widths are free.
TEST_F(CardAtlasTest, ScoreFontsHaveTabularDigitsSignsAndHu)
{
    for (const auto& [file, height] :
         {std::pair{"Quillmar/Font/fntRltScore.fnt", 40.0f}, {"Quillmar/Font/fntFinish.fnt", 36.0f}}) {
        const auto font = engine::BitmapFont::load(file);
        ASSERT_TRUE(font) << file;
        EXPECT_EQ(font->lineHeight(), height) << file;
        // The digit 0 sets the width that the other nine are measured against, so it must be found
        // first.
        const auto* zero = font->glyph("0");
        ASSERT_NE(zero, nullptr) << file;
        for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
            const auto* g = font->glyph(d);
            ASSERT_NE(g, nullptr) << file << " " << d;
            EXPECT_EQ(g->advance, zero->advance) << file << ": digit " << d << " is not as wide as 0";
        }
        for (const char* other : {"+", "-", "胡"}) {
            EXPECT_NE(font->glyph(other), nullptr) << file << " " << other;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------------------------------

// Walks an MPEG audio stream frame by frame (an ID3v2 tag first and an ID3v1 tag last are allowed); the duration in
// seconds, or −1 when the bytes are not a clean chain of MPEG Layer III frames from start to end.
double mp3Duration(const std::vector<std::uint8_t>& b)
{
    // Sample rates in Hz: the row is the MPEG version (1, 2, 2.5), the column the header's rate
    // field. Rate value 3 is turned away before the lookup, so three columns are enough.
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    // Layer III bitrates in kbit/s for MPEG 1, and below it for versions 2 and 2.5. The zeros at
    // both ends are never used, because the header check rejects indexes 0 and 15.
    static const int kV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    std::size_t at = 0, end = b.size();
    if (end >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
        // The tag's length is stored in four bytes of seven bits each and doesn't count the
        // 10-byte tag header. Length bytes 0, 0, 2, 1 give 2 x 128 + 1 = 257, so the first frame
        // is looked for at 267.
        at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    }
    if (end >= 128 && b[end - 128] == 'T' && b[end - 127] == 'A' && b[end - 126] == 'G') {
        // Drops the trailing tag from the range, so that the chain of frames has to end exactly
        // where the tag begins.
        end -= 128;
    }
    double seconds = 0;
    int frames = 0;
    // A header takes four bytes. One to three bytes left over end the loop with at short of end,
    // which the last line turns into a failure.
    while (at + 4 <= end) {
        const std::uint32_t h =
            std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | b[at + 2] << 8 | b[at + 3];
        const int version = (h >> 19) & 3, layer = (h >> 17) & 3, bitrate = (h >> 12) & 15, rate = (h >> 10) & 3;
        // Stops at the first header without the 11 sync bits, with a reserved version or rate,
        // with a layer other than III, or with a bitrate that gives no frame length. Stray bytes
        // between frames are caught here too, as the next header is expected right after the
        // previous frame.
        if ((h >> 21) != 0x7FF || version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 || rate == 3) {
            return -1;
        }
        const bool v1 = version == 3;
        // Version bits 3, 2 and 0 choose rows 0, 1 and 2; value 1 is already ruled out.
        const int hz = kRates[v1 ? 0 : version == 2 ? 1 : 2][rate];
        const int kbps = (v1 ? kV1 : kV2)[bitrate];
        // Frame length in bytes, rounded down, plus one if the padding bit is set. MPEG 1 at 128
        // kbit/s and 44100 Hz gives 144000 x 128 / 44100 = 417, or 418 with padding. The smallest
        // length the tables allow is 24, so the walk moves forward on each pass.
        const std::size_t length = (v1 ? 144000u : 72000u) * kbps / hz + ((h >> 9) & 1);
        at += length;
        // A frame holds 1152 samples in MPEG 1 and 576 in the later versions, so one at 44100 Hz
        // adds about 0.026 s. Adding up frame by frame also gives the right length for a variable
        // bitrate.
        seconds += (v1 ? 1152.0 : 576.0) / hz;
        ++frames;
    }
    // A last frame that is cut short carries at past end and so fails. A lone frame is not
    // accepted as a stream, and empty input ends here with no frames and gives -1 as well.
    return at == end && frames >= 2 ? seconds : -1;
}

struct SoundCase
{
    std::string name;
    // Both limits are inclusive.
    double minSeconds, maxSeconds;
};

// Ten single sounds come first, then the same set of spoken files for each of the four speaker and
// voice folders.
std::vector<SoundCase> namedSounds()
{
    std::vector<SoundCase> list = {
        {"Quillmar/Audio/background.mp3", 20, 120},
        {"Quillmar/Audio/button_click.mp3", 0.02, 0.5},
        {"Quillmar/Audio/takecard.mp3", 0.05, 0.8},
        {"Quillmar/Audio/runcard.mp3", 0.05, 0.8},
        {"Quillmar/Audio/chips_to_table.mp3", 0.1, 1.5},
        {"Quillmar/Audio/warn.mp3", 0.2, 2.5},
        {"Quillmar/Audio/win.mp3", 0.5, 4},
        {"Quillmar/Audio/loss.mp3", 0.5, 4},
        {"Quillmar/Audio/huangzhuang.mp3", 0.5, 4},
        {"platform/sound/sound_button.mp3", 0.02, 0.5},
    };
    std::vector<std::string> spoken = {
        "chi.mp3",      "chiluo.mp3",    "peng.mp3",  "pengsanda.mp3", "pengsiqing.mp3", "sao.mp3",
        "saosanda.mp3", "saosiqing.mp3", "pao.mp3",   "tilong.mp3",    "baojing.mp3",    "tianhu.mp3",
        "dihu.mp3",     "penghu.mp3",    "saohu.mp3", "paohu.mp3",     "shuanglong.mp3", "hupai.mp3"};
    for (const auto card : cardBytes()) {
        char name[16];
        std::snprintf(name, sizeof name, "0x%02x.mp3", card); // lower-case hex, as the sound table prints it
        spoken.push_back(name);
    }
    for (const char* folder : {"Boy/PTH/", "Boy/YXH/", "Girl/PTH/", "Girl/YXH/"}) {
        for (const auto& file : spoken) {
            // One range fits all speech, from a single card name to the longer calls.
            list.push_back({std::string("Quillmar/Audio/") + folder + file, 0.15, 3});
        }
    }
    return list;
}

TEST(QuillmarAssets, EverySoundIsARealMp3OfASensibleLength)
{
    const auto sounds = namedSounds();
    // 18 calls and 20 card names make 38 files per folder, so 10 + 4 x 38 = 162. The count catches
    // an entry dropped from or added to the lists, which the loop alone would not notice.
    EXPECT_EQ(sounds.size(), 10u + 4 * 38u);
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        const std::string path = resolve(s.name);
        ASSERT_FALSE(path.empty()) << "missing";
        const double seconds = mp3Duration(readFile(path));
        // Catches the -1 of a broken stream before the length is compared, so the message names
        // the real cause.
        ASSERT_GT(seconds, 0) << "not a clean MPEG Layer III stream";
        EXPECT_GE(seconds, s.minSeconds);
        EXPECT_LE(seconds, s.maxSeconds);
    }
}

TEST(QuillmarAssets, SpeechDiffersBySpeakerAndVoiceType)
{
    for (const char* file : {"peng.mp3", "0x1a.mp3", "hupai.mp3"}) {
        // Starts empty for each file name, so only the four versions of the same phrase are
        // compared with one another.
        std::vector<std::vector<std::uint8_t>> seen;
        for (const char* folder : {"Boy/PTH/", "Boy/YXH/", "Girl/PTH/", "Girl/YXH/"}) {
            const auto bytes = readFile(resolve(std::string("Quillmar/Audio/") + folder + file));
            for (const auto& other : seen) {
                EXPECT_NE(bytes, other) << folder << file;
            }
            seen.push_back(bytes);
        }
    }
}

TEST(QuillmarAssets, SoundsDecodeInTheSdlBuild)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Made after the dummy driver is set, as SDL picks its audio driver from the environment when
    // audio is opened. The test then needs no sound card.
    auto backend = engine::makeSdlAudioBackend();
    // GTEST_SKIP leaves the test at once, so the variable has to be cleared before it or it would
    // stay set for later tests in the process.
    if (!backend) {
        ::unsetenv("SDL_AUDIODRIVER");
        GTEST_SKIP() << "this build has no SDL audio; the frame walk above checks the streams";
    }
    for (const auto& s : namedSounds()) {
        // Not fatal, so one run lists all the sounds that fail to play.
        EXPECT_TRUE(backend->playEffect({s.name, resolve(s.name)}, false, 1.0f, 0.0f, 0.0f)) << s.name;
    }
    // The background track has already gone through playEffect in the loop; here it is played
    // through the music call as well.
    EXPECT_TRUE(backend->playMusic({"background.mp3", resolve("Quillmar/Audio/background.mp3")}, true));
    backend->stopMusic(false);
    // Destroys the backend while the dummy driver setting is still in place, and only then is the
    // variable cleared.
    backend.reset();
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace velmora::test
