/*
 * Builds a busy card-table scene without loading an image file: helpers paint the felt, the card
 * atlas, the discs and the star strip pixel by pixel. Each picture goes through addPicture into
 * the director's texture cache, and the sprites are made from the textures that come back.
 * makeTableLikeScene then adds the nodes from the felt upwards and gives the moving ones endless
 * actions, so the returned scene needs only the director's clock to keep changing. Nothing random
 * is used, so the layout and the card marks repeat from run to run.
 */
#include "bench/render/TableLikeScene.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"

namespace bench {

using namespace engine;

namespace {

constexpr int kCardW = 90;
constexpr int kCardH = 126;
constexpr int kAtlasColumns = 10;
constexpr int kAtlasRows = 8;

// A cheap repeatable hash for the felt's grain and the card marks.
std::uint32_t mix(std::uint32_t x)
{
    // Unsigned arithmetic wraps on overflow, which the multiplications rely on; with a signed type
    // it would be undefined.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

Image feltPicture()
{
    Image img(1280, 800);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // dx and dy run from -1 to about 1 across the picture, so shade is 1 at the centre and
            // 1 - 0.35 * 2 = 0.3 in the corners.
            const float dx = (x - 640.0f) / 640.0f, dy = (y - 400.0f) / 400.0f;
            const float shade = 1.0f - 0.35f * (dx * dx + dy * dy);
            // The cast to int comes before the subtraction because the hash is unsigned and 3 - 8
            // would wrap; grain ends up between -8 and 7.
            const int grain = static_cast<int>(mix(static_cast<std::uint32_t>(y * 1280 + x)) % 16) - 8;
            auto ch = [&](float base) {
                // Clamped before the cast, since converting a float outside 0 to 255 to a byte is
                // undefined.
                return static_cast<std::uint8_t>(std::clamp(base * shade + static_cast<float>(grain), 0.0f, 255.0f));
            };
            img.setPixel(x, y, {ch(30), ch(110), ch(60), 255});
        }
    }
    return img;
}

// Eighty card faces in one atlas: paper, a coloured border, a character-like block of strokes.
Image cardAtlas()
{
    Image img(kCardW * kAtlasColumns, kCardH * kAtlasRows);
    for (int card = 0; card < kAtlasColumns * kAtlasRows; ++card) {
        // Faces fill the atlas row by row: card 37 is column 7, row 3, with its corner at (630,
        // 378). cardRect repeats this arithmetic and must change with it.
        const int ox = (card % kAtlasColumns) * kCardW, oy = (card / kAtlasColumns) * kCardH;
        const Color4B ink = card % 2 == 0 ? Color4B(170, 30, 30, 255) : Color4B(20, 20, 20, 255);
        for (int y = 0; y < kCardH; ++y) {
            for (int x = 0; x < kCardW; ++x) {
                const bool corner = (x < 4 || x >= kCardW - 4) && (y < 4 || y >= kCardH - 4);
                if (corner) {
                    continue; // rounded-ish corners stay transparent
                }
                Color4B c(245, 236, 210, 255);
                // The border wins over the marks. Marks lie in an inner block cut into cells 5
                // wide and 6 high; every pixel of a cell hashes the same number, so a cell is
                // inked whole, about one in three. The factors 31 and 977 exceed the largest
                // column index and the largest cell offset (16 * 31 + 13 = 509), so no two cells
                // of the atlas share a hash input.
                if (x < 3 || y < 3 || x >= kCardW - 3 || y >= kCardH - 3) {
                    c = Color4B(120, 90, 40, 255);
                } else if (x >= 20 && x < 70 && y >= 25 && y < 100 &&
                           mix(static_cast<std::uint32_t>(card * 977 + (y / 6) * 31 + x / 5)) % 3 == 0) {
                    c = ink;
                }
                img.setPixel(ox + x, oy + y, c);
            }
        }
    }
    return img;
}

// Fades from inner at the centre to outer at the rim, alpha included, which is how the glow runs
// from alpha 200 to 0.
Image discPicture(int size, Color4B inner, Color4B outer)
{
    Image img(size, size);
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance from the pixel's centre as a fraction of the radius. Pixels beyond 1 are
            // skipped, which also keeps lerp between its two end values.
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            if (d > 1.0f) {
                continue;
            }
            auto lerp = [&](std::uint8_t a, std::uint8_t b) {
                return static_cast<std::uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - a) * d);
            };
            img.setPixel(
                x, y, {lerp(inner.r, outer.r), lerp(inner.g, outer.g), lerp(inner.b, outer.b), lerp(inner.a, outer.a)});
        }
    }
    return img;
}

// Four frames of a spinning star, side by side.
Image starStrip()
{
    constexpr int kSize = 64;
    Image img(kSize * 4, kSize);
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
                const float angle = std::atan2(dy, dx) + static_cast<float>(f) * 0.39f;
                // The absolute cosine repeats every 72 degrees, giving five points. The radius
                // stays between 14 and 28, inside the 32 pixels of half a cell, so a frame cannot
                // spill into its neighbour.
                const float radius = 14.0f + 14.0f * std::fabs(std::cos(angle * 2.5f));
                if (std::hypot(dx, dy) < radius) {
                    img.setPixel(f * kSize + x, y, {255, 210, 60, 255});
                }
            }
        }
    }
    return img;
}

Ptr<Texture> addPicture(const Image& image, const std::string& key)
{
    return Director::getInstance()->getTextureCache()->addImage(image, key);
}

Rect cardRect(int card)
{
    // Lets callers count past the 80 faces: card 85 becomes 5 and gives the rectangle at (450, 0).
    // The number must not be negative.
    card %= kAtlasColumns * kAtlasRows;
    return Rect(static_cast<float>((card % kAtlasColumns) * kCardW),
                static_cast<float>((card / kAtlasColumns) * kCardH), kCardW, kCardH);
}

Ptr<Sprite> cardSprite(const Ptr<Texture>& atlas, int card, float x, float y, float scale, float rotation)
{
    auto sprite = Sprite::createWithSpriteFrame(SpriteFrame::create(atlas, cardRect(card)));
    sprite->setPosition(x, y);
    sprite->setScale(scale);
    sprite->setRotation(rotation);
    return sprite;
}

Ptr<Label> label(const std::string& text, float size, float x, float y, Color4B color = {255, 255, 255, 255})
{
    auto l = Label::createWithSystemFont(text, "", size);
    l->setTextColor(color);
    l->setPosition(x, y);
    return l;
}

} // namespace

Ptr<Scene> makeTableLikeScene()
{
    auto scene = Scene::create();
    auto felt = Sprite::createWithTexture(addPicture(feltPicture(), "bench/felt.png"));
    felt->setPosition(640, 400);
    scene->addChild(felt);

    const Ptr<Texture> atlas = addPicture(cardAtlas(), "bench/cards.png");
    atlas->setMipmapped(true); // the small cards are drawn at 0.3 and 0.4
    const Ptr<Texture> head = addPicture(discPicture(96, {230, 190, 150, 255}, {120, 80, 60, 255}), "bench/head.png");
    const Ptr<Texture> coin = addPicture(discPicture(36, {255, 230, 90, 255}, {190, 140, 20, 255}), "bench/coin.png");
    const Ptr<Texture> glow = addPicture(discPicture(160, {255, 240, 160, 200}, {255, 200, 80, 0}), "bench/glow.png");
    const Ptr<Texture> stars = addPicture(starStrip(), "bench/stars.png");

    // Seats: bottom, right, top, left. Each has a panel, a round head, a name, a score, 38 discards, 7 groups.
    struct Seat
    {
        // Centre of the panel; the head and labels are offset from it, and the coins leave from
        // and return to it.
        Vec2 panel;
        Vec2 discards; // first discard
        Vec2 step;     // next discard in the row
        Vec2 row;      // next row
        Vec2 groups;   // first group
        Vec2 groupStep;
        float rotation;
    };
    // The y axis points up. The steps turn with the seat: the bottom one's discards run right and
    // stack downwards, the right one's run up and stack to the right.
    const Seat seats[4] = {
        {{120, 200}, {380, 290}, {27, 0}, {0, -38}, {330, 180}, {95, 0}, 0},
        {{1160, 420}, {1010, 260}, {0, 27}, {38, 0}, {1110, 170}, {0, 80}, -90},
        {{1160, 700}, {900, 560}, {-27, 0}, {0, 38}, {950, 670}, {-95, 0}, 180},
        {{120, 560}, {270, 560}, {0, -27}, {-38, 0}, {170, 640}, {0, -80}, 90},
    };
    // Runs on across the seats, 59 cards each and 236 in all, so cardRect wraps it.
    int card = 0;
    for (int s = 0; s < 4; ++s) {
        const Seat& seat = seats[s];
        auto panel = LayerColor::create({0, 0, 0, 110}, 200, 110);
        // Half of 200 × 110 is taken off so that seat.panel is the middle.
        panel->setPosition(seat.panel.x - 100, seat.panel.y - 55);
        scene->addChild(panel);

        auto stencil = DrawNode::create();
        stencil->drawSolidCircle({0, 0}, 40, 48, {255, 255, 255, 255});
        auto clip = ClippingNode::create(stencil);
        clip->setPosition(seat.panel.x - 55, seat.panel.y);
        auto face = Sprite::createWithTexture(head);
        // 96 * 0.9 is 86.4 across, wider than the stencil's 80, so the clip really cuts the head
        // all round.
        face->setScale(0.9f);
        clip->addChild(face);
        scene->addChild(clip);

        scene->addChild(label("玩家" + std::to_string(s + 1), 22, seat.panel.x + 35, seat.panel.y + 25));
        scene->addChild(label("总胡:" + std::to_string(120 + s * 35), 20, seat.panel.x + 35, seat.panel.y - 5,
                              {255, 220, 120, 255}));
        scene->addChild(label("金币 " + std::to_string(5000 - s * 730), 18, seat.panel.x + 35, seat.panel.y - 32,
                              {200, 230, 255, 255}));

        for (int i = 0; i < 38; ++i) {
            // Rows of 13, 13 and 12. For the bottom seat, i = 30 is column 4 of row 2, at (380 + 4
            // * 27, 290 - 2 * 38) = (488, 214). At scale 0.3 a card is 27 wide, so neighbours just
            // touch.
            const Vec2 p =
                seat.discards + seat.step * static_cast<float>(i % 13) + seat.row * static_cast<float>(i / 13);
            scene->addChild(cardSprite(atlas, card++, p.x, p.y, 0.3f, seat.rotation));
        }
        for (int g = 0; g < 7; ++g) {
            for (int k = 0; k < 3; ++k) {
                // The rotation picks the axis along which a group's three cards spread: x for the
                // bottom and top seats, y for the sides. The cards are 36 wide but 27 apart, so
                // they overlap. The exact float comparison works because the values come straight
                // from the table above.
                const Vec2 p = seat.groups + seat.groupStep * static_cast<float>(g) +
                               Vec2(seat.rotation == 0 || seat.rotation == 180 ? 27.0f * k : 0.0f,
                                    seat.rotation == 0 || seat.rotation == 180 ? 0.0f : 27.0f * k);
                scene->addChild(cardSprite(atlas, card++, p.x, p.y, 0.4f, seat.rotation));
            }
        }
    }

    // The hand: 15 cards along the bottom, the picked one lifted and tinted.
    for (int i = 0; i < 15; ++i) {
        // Faces 40 to 54, independent of the running counter. At 67.5 wide and 48 apart, the cards
        // overlap.
        auto c = cardSprite(atlas, 40 + i, 300 + i * 48.0f, 70, 0.75f, 0);
        if (i == 6) {
            c->setPositionY(95);
            c->setColor({255, 240, 200});
        }
        scene->addChild(c);
    }

    // Coins flying from each seat to the middle and back.
    for (int i = 0; i < 12; ++i) {
        const Seat& from = seats[i % 4];
        auto c = Sprite::createWithTexture(coin);
        c->setPosition(from.panel.x, from.panel.y);
        // Staggers the coins. The closing wait of 0.84 - delay makes every cycle 2.44 s, so the
        // spacing never drifts; the largest delay, 0.77, must stay below 0.84. Each path ends
        // where it began, so repeating causes no jump.
        const float delay = 0.07f * static_cast<float>(i);
        c->runAction(RepeatForever::create(Sequence::create(
            {DelayTime::create(delay), MoveTo::create(0.8f, {640.0f + 8.0f * static_cast<float>(i), 400}),
             MoveTo::create(0.8f, from.panel), DelayTime::create(0.84f - delay)})));
        // A separate action, so that the spin runs alongside the flight instead of waiting for it.
        c->runAction(RepeatForever::create(RotateBy::create(0.5f, 360)));
        scene->addChild(c);
    }

    // Two frame animations and an additive glow under the one at the middle.
    std::vector<Ptr<SpriteFrame>> frames;
    for (int f = 0; f < 4; ++f) {
        // The 64 must match kSize in starStrip, and the loop its four frames.
        frames.push_back(SpriteFrame::create(stars, Rect(static_cast<float>(f * 64), 0, 64, 64)));
    }
    // Added before the stars, so that it lies beneath the one at the same spot.
    auto glowSprite = Sprite::createWithTexture(glow);
    glowSprite->setPosition(640, 420);
    glowSprite->runAction(
        RepeatForever::create(Sequence::create({ScaleTo::create(0.6f, 1.3f), ScaleTo::create(0.6f, 0.9f)})));
    scene->addChild(glowSprite);
    for (int a = 0; a < 2; ++a) {
        auto star = Sprite::createWithSpriteFrame(frames[0]);
        star->setPosition(a == 0 ? 640.0f : 860.0f, a == 0 ? 420.0f : 300.0f);
        star->runAction(RepeatForever::create(Animate::create(Animation::create(frames, 0.08f))));
        scene->addChild(star);
    }

    // The turn timer and the table's title.
    auto timer = label("15", 40, 640, 470, {255, 255, 255, 255});
    scene->addChild(timer);
    // The callback belongs to an action the label itself runs, so a raw pointer is enough;
    // capturing the Ptr would make the label keep itself alive.
    Label* timerRaw = timer.get();
    // Shared because the callback outlives this function, and because a lambda that is not mutable
    // can change what a captured pointer points to but not a captured int.
    auto counter = std::make_shared<int>(15);
    // Counts 15 down to 0 and starts again: 16 values at half a second each, 8 s a round. Every
    // step sets new text, so the label's changes are part of the load too.
    timer->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.5f), CallFunc::create([=] {
                                                                 *counter = *counter == 0 ? 15 : *counter - 1;
                                                                 timerRaw->setString(std::to_string(*counter));
                                                             })})));
    scene->addChild(label("第 3 局  底分 100", 20, 640, 780, {230, 230, 230, 255}));
    scene->addChild(label("剩余 41 张", 20, 640, 360, {230, 230, 230, 255}));
    return scene;
}

} // namespace bench
