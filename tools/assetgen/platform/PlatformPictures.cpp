// The platform's shared pictures: buttons, panels, the prompt dialog, edit and check boxes, bars, the loading
// spinner, heads and their frame, page dots, the number char map and the particle star. Names are the resource names
// the screens ask for.

#include <cmath>
#include <numbers>

#include "tools/assetgen/Generators.h"
#include "tools/assetgen/Look.h"
#include "tools/assetgen/Materials.h"
#include "tools/assetgen/TextPainter.h"

namespace assetgen {

namespace {

using engine::Image;

Image spinner()
{
    // Twelve gold beads on a ring, growing and brightening round it: turned by 30° steps it reads as spinning.
    Canvas c(72, 72);
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * std::numbers::pi * i / 12;
        const float t = static_cast<float>(i) / 11.0f;
        const float x = 36 + 25 * static_cast<float>(std::cos(a)), y = 36 + 25 * static_cast<float>(std::sin(a));
        const float r = 3.2f + 2.8f * t;
        const float alpha = 0.2f + 0.8f * t;
        const Mask bead = shapeMask(circle(x, y, r), 72, 72, 2);
        c.fill(blurred(bead, 4), solid(withAlpha(look::kGoldLight, alpha * 0.45f)));
        c.fill(bead, radial(x - r * 0.3f, y - r * 0.3f, r * 1.4f, withAlpha(hex(0xFFF0B8), alpha),
                            withAlpha(look::kGoldDark, alpha)));
    }
    return c.toImage();
}

Image editBox()
{
    Canvas c(360, 56);
    const Shape box = roundedRect(1, 1, 358, 54, 10);
    const Mask m = shapeMask(box, 360, 56);
    c.fill(m, linearY(1, look::kIvoryTop, 55, look::kIvoryBottom));
    // Pressed into the panel: a shade under the top edge.
    c.fill(m, linearY(1, hex(0x5A4630, 0.3f), 9, hex(0x5A4630, 0)));
    c.grain(0.02f, 6, 11);
    c.fill(shapeMask(border(box, 2), 360, 56), solid(look::kCardBorder));
    return c.toImage();
}

Image checkBackground()
{
    Canvas c(44, 44);
    const Shape box = roundedRect(3, 3, 38, 38, 8);
    const Mask m = shapeMask(box, 44, 44);
    c.fill(m, linearY(3, look::kIvoryTop, 41, look::kIvoryBottom));
    c.fill(m, linearY(3, hex(0x5A4630, 0.25f), 10, hex(0x5A4630, 0)));
    c.fill(shapeMask(border(box, 2.5f), 44, 44), solid(look::kWood));
    c.shadowUnder(m, 0, 1.5f, 2, hex(0x000000, 0.45f));
    return c.toImage();
}

Image checkMark()
{
    // A brush tick in vermilion: a short heavy stroke down, a long thinning one up.
    Canvas c(44, 44);
    const Shape tick =
        unite(capsule(10, 23, 18, 32, 6.5f), unite(capsule(18, 32, 28, 18, 5.5f), capsule(28, 18, 36, 9, 4.0f)));
    const Mask m = shapeMask(tick, 44, 44, 2);
    c.fill(m, linearY(8, hex(0xD8402F), 34, look::kVermilion));
    c.shadowUnder(m, 1, 1.5f, 1.5f, hex(0x000000, 0.35f));
    return c.toImage();
}

Image barBackground()
{
    Canvas c(400, 24);
    const Shape groove = roundedRect(1, 1, 398, 22, 11);
    c.fill(groove, linearY(1, hex(0x120A06), 23, hex(0x2A1A10)));
    c.fill(border(groove, 1.5f), solid(look::kWood));
    c.fill(border(grow(groove, -1.5f), 1.0f), linearY(1, hex(0x000000, 0.45f), 23, hex(0xB08A5A, 0.25f)));
    return c.toImage();
}

Image barFill()
{
    Canvas c(400, 24);
    const Shape bar = roundedRect(2, 2, 396, 20, 10);
    c.fill(bar, linearY(2, hex(0xF8E39A), 22, look::kGoldDark));
    c.fill(roundedRect(6, 4, 388, 6, 3), solid(hex(0xFFFFFF, 0.28f)));
    c.fill(border(bar, 1.0f), solid(withAlpha(look::kGoldOutline, 0.8f)));
    return c.toImage();
}

Image headFrame()
{
    // A gold ring whose hole (radius 46.5) shows the round head under it; its shadow falls outside only.
    Canvas c(110, 110);
    const Mask gold = shapeMask(ring(55, 55, 46.5f, 53), 110, 110, 2);
    c.fill(gold, linear(20, 8, hex(0xFFF0B0), 90, 102, look::kGoldDark));
    c.fill(shapeMask(ring(55, 55, 49.2f, 50.4f), 110, 110, 2), solid(withAlpha(look::kGoldOutline, 0.45f)));
    c.fill(shapeMask(border(circle(55, 55, 53), 1.3f), 110, 110, 2), solid(look::kGoldOutline));
    c.fill(shapeMask(ring(55, 55, 46.5f, 47.7f), 110, 110, 2), solid(look::kGoldOutline));
    c.shadowUnder(minus(shapeMask(circle(55, 55, 53), 110, 110), shapeMask(circle(55, 55, 47), 110, 110)), 0, 1.5f,
                  2.5f, hex(0x000000, 0.5f));
    c.clip(inverted(shapeMask(circle(55, 55, 46.5f), 110, 110, 2)));
    return c.toImage();
}

struct HeadLook
{
    Rgba backdropTop, backdropBottom;
    Rgba skin, hair, cloth, collar;
    bool longHair;
};

Image head(const HeadLook& l)
{
    constexpr int kSize = 93;
    Canvas c(kSize, kSize);
    auto fill = [&](const Shape& s, const Paint& p) { c.fill(shapeMask(s, kSize, kSize, 2), p); };
    const Shape inside = circle(46.5f, 46.5f, 46.5f);
    fill(inside, radial(46.5f, 30, 62, l.backdropTop, l.backdropBottom));
    // Hair behind the head (long hair falls to the shoulders).
    if (l.longHair) {
        fill(intersect(inside, roundedRect(18, 22, 57, 62, 24)), linearY(20, shade(l.hair, 1.2f), 84, l.hair));
    }
    // Shoulders and the collar.
    const Shape body = intersect(inside, ellipse(46.5f, 98, 38, 32));
    fill(body, linearY(66, shade(l.cloth, 1.15f), 93, shade(l.cloth, 0.75f)));
    fill(intersect(body, polygon({{36, 66}, {57, 66}, {46.5f, 80}})), solid(l.collar));
    // The neck and the face, softly shaded.
    fill(roundedRect(39.5f, 52, 14, 16, 5), solid(shade(l.skin, 0.86f)));
    fill(ellipse(46.5f, 41, 17.5f, 20), radial(42, 36, 24, shade(l.skin, 1.06f), shade(l.skin, 0.9f)));
    // Eyes, brows, a smile, blush.
    for (float side : {-1.0f, 1.0f}) {
        fill(ellipse(46.5f + side * 6.5f, 42, 1.8f, 2.3f), solid(hex(0x2A1D16)));
        fill(capsule(46.5f + side * 4.0f, 36.2f, 46.5f + side * 9.5f, 35.6f, 1.6f), solid(shade(l.hair, 0.9f)));
        fill(circle(46.5f + side * 10.5f, 48, 3.2f), solid(hex(0xE88A7A, 0.3f)));
    }
    fill(subtract(ellipse(46.5f, 49.5f, 4.5f, 2.6f), ellipse(46.5f, 48.2f, 4.8f, 2.2f)), solid(hex(0xA85A4A, 0.85f)));
    // Hair on top: a cap with a side parting, a highlight.
    fill(intersect(ellipse(46.5f, 31, 20.5f, l.longHair ? 15.0f : 13.0f),
                   unite(rect(20, 10, 60, 22), ellipse(52, 30, 16, 8))),
         linearY(14, shade(l.hair, 1.3f), 40, l.hair));
    fill(ellipse(40, 21, 7, 3), solid(hex(0xFFFFFF, 0.16f)));
    c.clip(shapeMask(inside, kSize, kSize, 2));
    return c.toImage();
}

Image titlePlaque()
{
    // A lacquer plaque with cut corners and a gold rim, under a dialog's title.
    Canvas c(300, 64);
    const Shape plaque = polygon({{18, 6}, {282, 6}, {296, 32}, {282, 58}, {18, 58}, {4, 32}});
    const Mask m = shapeMask(plaque, 300, 64, 2);
    c.fill(m, linearY(6, hex(0xA8362B), 58, hex(0x6A1C15)));
    c.fill(border(plaque, 3), linearY(6, look::kGoldLight, 58, look::kGoldDark));
    c.fill(border(grow(plaque, -5), 1), solid(withAlpha(look::kGoldLight, 0.45f)));
    c.fill(border(plaque, 1), solid(look::kGoldOutline));
    c.shadowUnder(m, 0, 2, 3, hex(0x000000, 0.55f));
    return c.toImage();
}

Image dot(bool on)
{
    Canvas c(20, 20);
    const Mask d = shapeMask(circle(10, 10, on ? 7.0f : 5.5f), 20, 20, 2);
    if (on) {
        c.fill(blurred(d, 3), solid(withAlpha(look::kGoldLight, 0.5f)));
        c.fill(d, radial(8, 8, 9, hex(0xFFF0B8), look::kGoldDark));
        c.fill(border(circle(10, 10, 7.0f), 1.0f), solid(look::kGoldOutline));
    } else {
        c.fill(d, solid(withAlpha(look::kTextSecondary, 0.5f)));
        c.fill(border(circle(10, 10, 5.5f), 1.0f), solid(hex(0x000000, 0.35f)));
    }
    return c.toImage();
}

// Digits 0 to 9 in cells of 24 × 36, gold with a dark outline, each centred in its cell: the char map of numbers.
Image digits()
{
    Canvas c(240, 36);
    TextStyle style = look::goldBrush(40);
    style.shadow.a = 0;
    style.outlineWidth = 2;
    style.size = fitSize("0123456789", style, 1000, 31);
    for (int d = 0; d < 10; ++d) {
        drawText(c, std::string(1, static_cast<char>('0' + d)), style, d * 24.0f + 12, 18);
    }
    return c.toImage();
}

Image particleStar()
{
    Canvas c(32, 32);
    c.fill(blurred(shapeMask(circle(16, 16, 5), 32, 32), 6), solid(hex(0xFFFFFF, 0.8f)));
    c.fill(shapeMask(star(16, 16, 15, 3.2f, 4, -90), 32, 32, 2), solid(hex(0xFFFFFF, 0.9f)));
    c.fill(shapeMask(circle(16, 16, 3.5f), 32, 32, 2), solid(hex(0xFFFFFF)));
    return c.toImage();
}

Image closeButton()
{
    Canvas c = Canvas::fromImage(roundButton(56, hex(0xC8503C), look::kLacquer, false));
    const Mask cross = shapeMask(unite(capsule(20, 20, 36, 36, 5), capsule(36, 20, 20, 36, 5)), 56, 56, 2);
    c.fill(blurred(shifted(cross, 0, 1), 1.5f), solid(hex(0x000000, 0.45f)));
    c.fill(cross, solid(look::kIvoryTop));
    return c.toImage();
}

} // namespace

void addPlatformAssets(Catalogue& c)
{
    c.picture("platform/loading.png", spinner);
    c.picture("platform/res/btn_yellow.png", [] { return button(200, 72, ButtonKind::Gold, false); });
    c.picture("platform/res/btn_yellow_press.png", [] { return button(200, 72, ButtonKind::Gold, true); });
    c.picture("platform/res/btn_blue.png", [] { return button(200, 72, ButtonKind::Dark, false); });
    c.picture("platform/res/btn_blue_press.png", [] { return button(200, 72, ButtonKind::Dark, true); });
    c.picture("platform/res/btn_gray.png", [] { return button(200, 72, ButtonKind::Grey, false); });
    c.picture("platform/res/btn_close.png", closeButton);
    // Panels are drawn small and stretched by their cap insets: panelInset() is 32 for panel_bg, 34 for prompt_bg.
    c.picture("platform/res/panel_bg.png", [] {
        PanelStyle s;
        s.seed = 3;
        return woodPanel(120, 120, s);
    });
    c.picture("platform/prompt/res/prompt_bg.png", [] {
        PanelStyle s;
        s.radius = 24;
        s.frame = 18;
        s.seed = 5;
        return woodPanel(160, 160, s);
    });
    c.picture("platform/prompt/res/prompt_title.png", titlePlaque);
    c.picture("platform/res/edit_bg.png", editBox);
    c.picture("platform/res/check_bg.png", checkBackground);
    c.picture("platform/res/check_mark.png", checkMark);
    c.picture("platform/res/bar_bg.png", barBackground);
    c.picture("platform/res/bar_fill.png", barFill);
    c.picture("platform/head/user_head_frame.png", headFrame);
    c.picture("platform/head/men_head.png", [] {
        return head({hex(0x9FC3C9), hex(0x4E7C86), hex(0xF1C9A5), hex(0x2B1D16), hex(0x2F5D8A), hex(0xF3E6C8), false});
    });
    c.picture("platform/head/women_head.png", [] {
        return head({hex(0xE9C3B8), hex(0x9A5A5A), hex(0xF6D2B4), hex(0x3A2418), look::kLacquer, hex(0xE8C15A), true});
    });
    c.picture("platform/platformUi/res/page_Prompt_Press.png", [] { return dot(true); });
    c.picture("platform/platformUi/res/page_Prompt_Nomal.png", [] { return dot(false); });
    c.picture("platform/fonts/digits.png", digits);
    c.picture("platform/particle/star.png", particleStar);
}

} // namespace assetgen
