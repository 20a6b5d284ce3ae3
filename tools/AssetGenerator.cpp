// velmora-assetgen: writes the pictures the engine layer and the screens use, at build time, so that the
// repository holds no large binaries. Usage: velmora-assetgen OUTPUT_FOLDER. Exit 0 on success, 1 when a picture
// cannot be written, 2 on a usage error.
//
// Every picture is drawn from shapes (tools/Painter.h); names are the resource names the screens ask for. Later
// screens add their pictures (cards, table parts) to the list below.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tools/Painter.h"

namespace {

using assetgen::Painter;
using engine::Color4B;
using namespace assetgen;

const Color4B kGold{255, 215, 72, 255};
const Color4B kDeepGold{196, 134, 28, 255};

// One file to write: name is its path below the output folder, and draw paints it. Painting waits
// until main() reaches the entry, so the pictures are not all held in memory together.
struct Picture
{
    std::string name;
    std::function<Painter()> draw;
};

Painter button(int w, int h, Color4B top, Color4B bottom, Color4B edge)
{
    Painter p(w, h);
    // The inset of 1 pixel leaves room for the smoothed outline. The corners scale with the
    // height: 72 gives a radius of about 20.
    const auto body = roundedRect(1, 1, w - 2.0f, h - 2.0f, h * 0.28f);
    p.fillGradient(body, top, bottom, 0, static_cast<float>(h));
    p.fill(border(body, 3), edge);
    // A soft highlight on the upper half.
    p.fill(roundedRect(8, 5, w - 16.0f, h * 0.35f, h * 0.16f), {255, 255, 255, 48});
    return p;
}

Painter panel(int w, int h, Color4B top, Color4B bottom, Color4B edge, float radius)
{
    Painter p(w, h);
    const auto body = roundedRect(2, 2, w - 4.0f, h - 4.0f, radius);
    p.fillGradient(body, top, bottom, 0, static_cast<float>(h));
    p.fill(border(body, 4), edge);
    p.fill(border(roundedRect(10, 10, w - 20.0f, h - 20.0f, radius * 0.7f), 1.5f), {edge.r, edge.g, edge.b, 110});
    return p;
}

Painter spinner()
{
    // Twelve dots on a ring, fading round the circle: rotated by 90 degrees every 0.4 s it reads as turning.
    Painter p(72, 72);
    for (int i = 0; i < 12; ++i) {
        // Dividing by 12 keeps the last dot one step away from the first. A quarter turn is then
        // exactly three dots, so the ring lands on its own positions again.
        const double a = 2 * std::numbers::pi * i / 12;
        // Dividing by 11 makes the last dot reach exactly 255, which still fits the byte; the
        // first has 60, and dot 5 gets 60 + 88 = 148.
        const auto alpha = static_cast<std::uint8_t>(60 + 195 * i / 11);
        p.fill(circle(36 + 26 * static_cast<float>(std::cos(a)), 36 + 26 * static_cast<float>(std::sin(a)), 5.5f),
               {kGold.r, kGold.g, kGold.b, alpha});
    }
    return p;
}

// Painted from back to front. The long hair has to come before the skin or it would cover the
// face, while the hair on top comes last so that it overlaps the forehead.
Painter head(Color4B skin, Color4B cloth, Color4B backdrop, bool longHair)
{
    Painter p(93, 93);
    p.fill(circle(46.5f, 46.5f, 46.5f), backdrop);
    if (longHair) {
        p.fill(ellipse(46.5f, 44, 27, 31), {70, 40, 30, 255});
    }
    // The centre at y = 96 lies below the 93 pixel picture, so only the upper part shows, as
    // shoulders.
    p.fill(ellipse(46.5f, 96, 36, 30), cloth);
    p.fill(circle(46.5f, 38, 19), skin);
    p.fill(ellipse(46.5f, 23, 20, longHair ? 11 : 9), {70, 40, 30, 255});
    return p;
}

Painter headFrame()
{
    // A gold ring whose hole (radius 46.5) shows the head below it.
    Painter p(110, 110);
    // 46.5 is also the radius of the backdrop circle in head(), so a head centred under the frame
    // fills the hole exactly. Change the two together.
    const auto ring = subtract(circle(55, 55, 54), circle(55, 55, 46.5f));
    p.fillGradient(ring, kGold, kDeepGold, 0, 110);
    p.fill(border(circle(55, 55, 54), 1.5f), {120, 70, 10, 255});
    return p;
}

Painter closeButton()
{
    Painter p(56, 56);
    p.fillGradient(circle(28, 28, 26), {220, 70, 50, 255}, {150, 30, 20, 255}, 0, 56);
    p.fill(border(circle(28, 28, 26), 3), kGold);
    // Two strokes that cross at the centre (28, 28).
    p.fill(capsule(19, 19, 37, 37, 6), {255, 255, 255, 255});
    p.fill(capsule(37, 19, 19, 37, 6), {255, 255, 255, 255});
    return p;
}

Painter checkBackground()
{
    Painter p(44, 44);
    const auto box = roundedRect(2, 2, 40, 40, 8);
    p.fill(box, {250, 244, 228, 255});
    p.fill(border(box, 3), kDeepGold);
    return p;
}

Painter checkMark()
{
    // The same size as the box from checkBackground(), so the mark sits correctly when the two are
    // laid over each other.
    Painter p(44, 44);
    p.fill(capsule(11, 23, 19, 32, 6), {40, 150, 60, 255});
    // Starts at (19, 32), where the first stroke ends, so that the round ends join into one tick.
    p.fill(capsule(19, 32, 34, 12, 6), {40, 150, 60, 255});
    return p;
}

Painter dot(int size, Color4B colour)
{
    Painter p(size, size);
    // The radius is one pixel short of the border to leave room for smoothing: size 20 gives 9.
    p.fill(circle(size / 2.0f, size / 2.0f, size / 2.0f - 1), colour);
    return p;
}

Painter bar(int w, int h, Color4B top, Color4B bottom)
{
    Painter p(w, h);
    // A radius of half the height makes the ends fully round. The bar fills its picture without a
    // margin, so background and filling of the same size coincide.
    p.fillGradient(roundedRect(0, 0, static_cast<float>(w), static_cast<float>(h), h / 2.0f), top, bottom, 0,
                   static_cast<float>(h));
    return p;
}

// Ten seven-segment digits, 0 to 9, in cells of 24 × 36: the char map of number labels.
Painter digits()
{
    static const int segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F}; // a b c d e f g
    Painter p(240, 36);
    for (int d = 0; d < 10; ++d) {
        // Each digit owns 24 columns, with strokes from 5 to 19 inside its cell; digit 2 has them
        // at 53 and 67. The margins hold the strokes' thickness, so that nothing spills into the
        // next cell.
        const float x0 = d * 24.0f + 5, x1 = d * 24.0f + 19, y0 = 4, y1 = 18, y2 = 32;
        const float ends[7][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x1, y2}, {x0, y2, x1, y2},
                                  {x0, y1, x0, y2}, {x0, y0, x0, y1}, {x0, y1, x1, y1}};
        for (int s = 0; s < 7; ++s) {
            // Bit s of the digit's entry switches on row s of ends, so the two tables must keep
            // the same segment order.
            if ((segments[d] >> s) & 1) {
                p.fill(capsule(ends[s][0], ends[s][1], ends[s][2], ends[s][3], 4), kGold);
            }
        }
    }
    return p;
}

Painter backdrop()
{
    Painter p(320, 200);
    // Larger than the picture by 10 on each side, so the smoothed edges fall outside and the
    // borders stay opaque. The gradient still runs over the visible 0 to 200 only.
    p.fillGradient(roundedRect(-10, -10, 340, 220, 0), {36, 78, 110, 255}, {12, 28, 46, 255}, 0, 200);
    for (int i = 0; i < 6; ++i) {
        // The remainders vary height and size without random numbers, so each build draws the same
        // picture: circle 4 lands at (248, 130) with radius 18.
        p.fill(circle(40.0f + i * 52, 160.0f - (i % 3) * 30, 18.0f + (i % 2) * 8), {255, 255, 255, 14});
    }
    return p;
}

// The list main() works through, in this order. Names are lookup keys, so spellings such as
// page_Prompt_Nomal have to stay as they are. Painters without parameters are listed directly; the
// others are wrapped in lambdas that fix their size and colours.
std::vector<Picture> pictures()
{
    const Color4B white{255, 255, 255, 255};
    return {
        {"platform/loading.png", spinner},
        {"platform/res/btn_yellow.png",
         [] {
             return button(200, 72, {255, 226, 110, 255}, {236, 150, 30, 255}, {150, 90, 10, 255});
         }},
        {"platform/res/btn_yellow_press.png",
         [] {
             // The pressed state keeps the size and changes only to darker colours, so swapping
             // the pictures does not move the button.
             return button(200, 72, {220, 180, 70, 255}, {190, 110, 20, 255}, {120, 70, 10, 255});
         }},
        {"platform/res/btn_blue.png",
         [] {
             return button(200, 72, {110, 200, 255, 255}, {30, 110, 210, 255}, {20, 60, 130, 255});
         }},
        {"platform/res/btn_blue_press.png",
         [] {
             return button(200, 72, {80, 160, 220, 255}, {20, 80, 170, 255}, {10, 40, 100, 255});
         }},
        {"platform/res/btn_gray.png",
         [] {
             return button(200, 72, {200, 200, 200, 255}, {130, 130, 130, 255}, {90, 90, 90, 255});
         }},
        {"platform/res/btn_close.png", closeButton},
        {"platform/res/panel_bg.png",
         [] {
             // The alpha of 240 lets a little of what lies behind the panel show through.
             return panel(400, 300, {40, 60, 96, 240}, {20, 30, 52, 240}, kGold, 20);
         }},
        {"platform/prompt/res/prompt_bg.png",
         [] {
             return panel(640, 380, {128, 52, 30, 250}, {74, 26, 16, 250}, kGold, 26);
         }},
        {"platform/res/edit_bg.png",
         [] {
             Painter p(360, 56);
             const auto box = roundedRect(1, 1, 358, 54, 12);
             p.fill(box, {255, 250, 238, 255});
             p.fill(border(box, 2.5f), kDeepGold);
             return p;
         }},
        {"platform/res/check_bg.png", checkBackground},
        {"platform/res/check_mark.png", checkMark},
        {"platform/res/bar_bg.png",
         [] {
             return bar(400, 24, {60, 40, 30, 255}, {40, 26, 20, 255});
         }},
        {"platform/res/bar_fill.png",
         [] {
             return bar(400, 24, {140, 230, 90, 255}, {50, 160, 40, 255});
         }},
        {"platform/head/user_head_frame.png", headFrame},
        {"platform/head/men_head.png",
         [] {
             return head({250, 214, 180, 255}, {50, 110, 200, 255}, {170, 210, 240, 255}, false);
         }},
        {"platform/head/women_head.png",
         [] {
             return head({252, 220, 190, 255}, {220, 80, 130, 255}, {250, 200, 220, 255}, true);
         }},
        {"platform/platformUi/res/page_Prompt_Press.png", [white] { return dot(20, white); }},
        {"platform/platformUi/res/page_Prompt_Nomal.png",
         [] {
             return dot(20, {255, 255, 255, 90});
         }},
        {"platform/fonts/digits.png", digits},
        {"gallery/res/bg.png", backdrop},
        {"platform/particle/star.png",
         [] {
             Painter p(32, 32);
             // The layers are translucent and overlap, so the star is densest in the middle and
             // fades towards its rim.
             p.fill(circle(16, 16, 15), {255, 255, 255, 60});
             p.fill(circle(16, 16, 8), {255, 255, 255, 200});
             p.fill(capsule(4, 16, 28, 16, 3), {255, 255, 255, 220});
             p.fill(capsule(16, 4, 16, 28, 3), {255, 255, 255, 220});
             return p;
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists.
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fprintf(stderr, "usage: velmora-assetgen OUTPUT_FOLDER\n"
                             "Writes the generated pictures of the client under OUTPUT_FOLDER.\n");
        // With exactly one argument this point is reached only through a help flag, which is a
        // success; a wrong count is a usage error.
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path out = argv[1];
    int written = 0;
    for (const auto& picture : pictures()) {
        const std::filesystem::path path = out / picture.name;
        std::error_code ec;
        // The return value is of no use here, since it is also false when the folder already
        // exists; only ec tells of a failure.
        std::filesystem::create_directories(path.parent_path(), ec);
        // If the folder cannot be made, the picture is not even drawn. The first failure ends the
        // run, and pictures written before it stay on disk.
        if (ec || !picture.draw().image().savePng(path.string())) {
            std::fprintf(stderr, "velmora-assetgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("velmora-assetgen: %d pictures in %s\n", written, out.string().c_str());
    return 0;
}
