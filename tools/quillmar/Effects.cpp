// Animations in our animation format with their atlases, and the bitmap fonts of the scores.
//
// Each animation keeps only its distinct frames in the atlas and repeats the resting one in its frame list, so the
// textures stay small; the screen scales the node (0.3 → 1.15 → 1.0) as the word bursts in.

#include "tools/quillmar/Effects.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "tools/assetgen/AtlasWriter.h"
#include "tools/quillmar/ArtKit.h"
#include "tools/quillmar/QuillmarArt.h"

namespace quillmar {

using namespace assetgen;

namespace {

// The canvas size of the operation words. The ring and the halo in drawOperationFrame use fixed
// pixel radii chosen to stay inside the half size of 120 × 90, so a smaller canvas would cut the
// light off at its edges.
constexpr int kWordW = 240, kWordH = 180;

// The brush word in gold, its outline and glow.
void goldWord(Canvas& c, const std::string& word, float glow, float cy)
{
    const float w = static_cast<float>(c.width());
    // size() counts bytes, and each of these characters takes three in UTF-8: "胡" gives 3 and
    // stays false, "提龙" gives 6 and is true. A single character may fill half the width, a pair 82
    // % of it.
    const bool two = word.size() > 3;
    const float em = fitSize(brush(), word, two ? w * 0.82f : w * 0.5f, c.height() * 0.56f, 2.5f);
    TextStyle t = goldText(cy - em * 0.45f, cy + em * 0.45f, 4.0f, glow);
    // The same 2.5 goes to fitSize above. Change both together, or the size is fitted to strokes
    // of another thickness than the ones drawn.
    t.embolden = 2.5f;
    t.glowColour = rgbaHex(0xFFC23A, 0.85f);
    t.spacing = two ? 4 : 0;
    drawText(c, brush(), word, em, w / 2, cy, t);
}

// Sparks: short streaks flying out from the centre, further with each frame.
void sparks(Canvas& c, int frame)
{
    const float cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    // The reach grows from 52 px in frame 1 to 140 px in frame 5, while the streaks below shorten
    // from 9 to 5 px and get thinner.
    const float travel = 30.0f + 22.0f * frame;
    const float fade = frame <= 3 ? 1.0f : frame == 4 ? 0.6f : 0.25f;
    Mask m(c.width(), c.height());
    for (int i = 0; i < 18; ++i) {
        // Eighteen directions 20° apart, with every second and third of a group of three turned a
        // further 7° or 15°, so the burst doesn't look like an even wheel.
        const float a = i * 2 * std::numbers::pi_v<float> / 18 + (i % 3) * 0.13f;
        const float d = travel * (0.75f + 0.1f * (i % 4));
        const float len = 10.0f - frame;
        // The vertical part is flattened by 0.75, the ratio of the 180 × 240 canvas, so the burst
        // spreads as an ellipse of the canvas's proportions.
        const float x0 = cx + std::cos(a) * d, y0 = cy + std::sin(a) * d * 0.75f;
        const float x1 = cx + std::cos(a) * (d - len), y1 = cy + std::sin(a) * (d - len) * 0.75f;
        // The streaks are merged into one mask first, so the glow and the bright core are each
        // laid down once, however the streaks overlap.
        m = united(m, shapeMask(capsule(x0, y0, x1, y1, 3.2f - 0.3f * frame), c.width(), c.height(), 2));
    }
    c.add(blurred(m, 3), solid(rgbaHex(0xFFB030, fade)));
    c.fill(m, solid(rgbaHex(0xFFF4C0, fade)));
}

// Builds names such as "chi_1.png". The atlas entries and the frame lists of the animations both
// get their names here, which is what makes them match.
std::string frameFile(const std::string& anim, int i)
{
    return anim + "_" + std::to_string(i) + ".png";
}

// Draws the frames, packs them into an atlas beside the animation file, then writes the animation
// file that refers to it. The frame functions run in parallel, so they must not share state that
// they change. The result is false as soon as one of the two writes fails.
bool writeAnimationSet(const std::filesystem::path& root, const std::string& file, const std::string& atlas,
                       const std::vector<AnimationSpec>& specs,
                       const std::vector<std::pair<std::string, std::function<Canvas()>>>& frames)
{
    // Sized before the loop so that each task fills its own element: no lock is needed, and the
    // order of the frames doesn't depend on which task ends first.
    std::vector<AtlasFrame> images(frames.size());
    parallelFor(frames.size(), [&](std::size_t i) { images[i] = {frames[i].first, frames[i].second().toImage()}; });
    // Keeps the slash: "Quillmar/Anim/operate.ExportJson" gives "Quillmar/Anim/". Without a slash,
    // npos + 1 wraps to 0 and the folder is empty.
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    const std::string texture = atlas.substr(0, atlas.rfind('.')) + ".png";
    // The animation file is written after the atlas has succeeded, so a failed atlas doesn't get a
    // new animation file pointing at it. specs must hold at least one entry, because front()
    // supplies the name.
    return writeAtlas(root, folder + atlas, texture, images, 1024) &&
           writeAnimations(root, file, atlas, specs.front().name, specs);
}

// A glyph of the score font: the character centred in a cell of the line height, in gold with a dark outline.
engine::Image scoreGlyph(const std::string& ch, int lineHeight, int cellWidth)
{
    Canvas c(cellWidth, lineHeight);
    const float h = static_cast<float>(lineHeight);
    const float em = h * 0.82f;
    TextStyle t = goldText(h * 0.14f, h * 0.84f, std::max(2.0f, h * 0.065f), 0);
    // This thickness, the 0.82 em and the outline are repeated in cellWidthFor. They must stay
    // equal, or the cell is measured for another glyph than the one drawn.
    t.embolden = h * 0.03f;
    // Digits and signs share one baseline; the sign sits at the digits' middle.
    const TextBox digit = brush().measure("0", em, t.embolden);
    // The baseline that puts the middle of "0" at half the height. For "0" the two corrections
    // cancel and cy is h / 2; another character moves by the difference between its box's middle
    // and that of "0".
    const float baseline = h * 0.5f - (digit.top + digit.bottom) / 2;
    const TextBox box = brush().measure(ch, em, t.embolden);
    const float cy = (ch == "-" || ch == "+") ? h * 0.5f : baseline + (box.top + box.bottom) / 2;
    drawText(c, brush(), ch, em, cellWidth / 2.0f, cy, t);
    return c.toImage();
}

// The width of one cell, with room for the outline on both sides. scoreGlyph draws into a canvas
// of exactly this width, so too small a value would cut the glyph.
int cellWidthFor(const std::string& ch, int lineHeight)
{
    const float em = lineHeight * 0.82f;
    const float outline = std::max(2.0f, lineHeight * 0.065f);
    // Measured by itself, so that this character doesn't widen the cells of the digits.
    if (ch == "胡") {
        return static_cast<int>(std::ceil(brush().measure(ch, em, lineHeight * 0.03f).width() + 2 * outline + 6));
    }
    // Tabular: every digit and sign in the width of the widest digit.
    float widest = 0;
    for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+", "-"}) {
        widest = std::max(widest, brush().measure(d, em, lineHeight * 0.03f).width());
    }
    return static_cast<int>(std::ceil(widest + 2 * outline + 4));
}

// Writes the font with cells that overlap slightly: the last value of each glyph, its advance, is
// shorter than the cell by one and a half outlines, rounded down. At a line height of 40 the
// outline is 2.6, so the advance is w - 3. drawScoreText uses the same step.
bool writeScoreFont(const std::filesystem::path& root, const std::string& name, const std::string& texture,
                    int lineHeight)
{
    const std::vector<std::string> chars = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+", "-", "胡"};
    std::vector<FontGlyph> glyphs(chars.size());
    parallelFor(chars.size(), [&](std::size_t i) {
        const int w = cellWidthFor(chars[i], lineHeight);
        const float outline = std::max(2.0f, lineHeight * 0.065f);
        glyphs[i] = {chars[i], scoreGlyph(chars[i], lineHeight, w), 0, 0, w - static_cast<int>(outline * 1.5f)};
    });
    return writeBitmapFont(root, name, texture, lineHeight, glyphs);
}

} // namespace

// Frames run from 1 to 5: 1 and 2 open with the ring, 3 is the resting picture, 4 and 5 fade out.
// The layers go from back to front, ring, halo, sparks, word, so the word stays readable over the
// light.
Canvas drawOperationFrame(const std::string& word, int frame, bool withSparks)
{
    Canvas c(kWordW, kWordH);
    const float cx = kWordW / 2.0f, cy = kWordH / 2.0f;
    if (frame <= 2) {
        // A ring of light that opens as the word lands.
        const float r = frame == 1 ? 46.0f : 74.0f;
        const Mask ring = shapeMask(border(ellipse(cx, cy, r * 1.25f, r), frame == 1 ? 7.0f : 4.0f), kWordW, kWordH, 2);
        c.add(blurred(ring, 6), solid(rgbaHex(0xFFC94A, frame == 1 ? 0.9f : 0.55f)));
    }
    // A soft disc of light behind the word.
    const float halo = frame == 1 ? 0.9f : frame == 2 ? 1.0f : 0.7f;
    // The mask covers the whole canvas; the shape of the halo comes from the colour function,
    // which reaches zero opacity at 110 × 84 from the centre, inside the canvas edge, so no border
    // shows.
    Mask all(kWordW, kWordH);
    std::fill(all.a.begin(), all.a.end(), 1.0f);
    c.add(all, [=](float x, float y) {
        const float r = std::clamp(std::hypot((x - cx) / 110, (y - cy) / 84), 0.0f, 1.0f);
        return mix(rgbaHex(0xFFD66A, 0.55f * halo), rgbaHex(0xFFB030, 0), std::pow(r, 1.4f));
    });
    if (withSparks) {
        sparks(c, frame);
    }
    goldWord(c, word, frame <= 2 ? 12.0f : 8.0f, cy);
    // This must come last, as it fades everything drawn so far. The sparks have their own fade as
    // well: in frame 4 they end at about 0.6 × 0.55 = 0.33.
    if (frame >= 4) {
        c.fade(frame == 4 ? 0.55f : 0.22f);
    }
    return c;
}

Canvas drawBaoJingFrame(int frame)
{
    const int w = 150, h = 110;
    Canvas c(w, h);
    // The strengths 0.35, 0.7, 1, 0.7 rise and fall, so the repeated animation goes back to its
    // first frame without a jump from full light. The plaque itself is the same in each frame; the
    // glows around it and the word change.
    const float pulse = frame == 1 ? 0.35f : frame == 2 || frame == 4 ? 0.7f : 1.0f;
    const Shape plaque = roundedRect(14, 26, w - 28.0f, 58, 16);
    c.add(blurred(dilated(shapeMask(plaque, w, h, 2), 3 + 4 * pulse), 8), solid(rgbaHex(0xFF5030, 0.8f * pulse)));
    c.fill(shapeMask(plaque, w, h, 2), linearY(26, rgbaHex(0xE8483A), 84, rgbaHex(0x8A140E)));
    goldRim(c, plaque, 2.5f);
    TextStyle t = goldText(32, 78, 2.5f, 4 * pulse);
    t.embolden = 1.2f;
    t.spacing = 4;
    drawText(c, brush(), "报警", fitSize(brush(), "报警", 92, 40, 1.2f), w / 2.0f, 55, t);
    return c;
}

Canvas drawOutCardFrame(int frame)
{
    const int w = 260, h = 90;
    Canvas c(w, h);
    // Six steps of 60° make one full swing: 0, 4.3, 4.3, 0, -4.3, -4.3. A seventh frame would
    // equal the first, so the loop closes smoothly; another frame count needs another divisor.
    const float bob = 5.0f * std::sin((frame - 1) * std::numbers::pi_v<float> / 3);
    const Shape strip = roundedRect(20, 44, w - 40.0f, 40, 20);
    c.fill(shapeMask(strip, w, h, 2), solid(rgbaHex(0x000000, 0.5f)));
    c.fill(shapeMask(border(strip, 1.2f), w, h, 2), solid(rgbaHex(0xE8C15A, 0.6f)));
    TextStyle t = goldText(48, 80, 2.0f, 0);
    t.spacing = 3;
    drawText(c, brush(), "请出牌", fitSize(brush(), "请出牌", 150, 28), w / 2.0f, 64, t);
    // The arrow above the strip, bobbing: drag the card up.
    const float ay = 22 - bob;
    // Two strokes that meet at the tip. y grows downwards, so a positive bob lifts the arrow.
    const Shape up =
        unite(capsule(w / 2.0f - 14, ay + 8, w / 2.0f, ay - 6, 7), capsule(w / 2.0f + 14, ay + 8, w / 2.0f, ay - 6, 7));
    const Mask m = shapeMask(up, w, h, 3);
    // Glow, dark outline, gold, in this order: the gold covers the undilated shape and leaves a
    // rim of 1.2 px. Its gradient is tied to ay, so the shading travels with the arrow.
    c.add(blurred(dilated(m, 2), 5), solid(rgbaHex(0xFFC94A, 0.7f)));
    c.fill(dilated(m, 1.2f), solid(colour::goldOutline));
    c.fill(m, linearY(ay - 10, shade(colour::goldLight, 1.3f), ay + 12, colour::goldDeep));
    return c;
}

// Sets a text as the bitmap font would, from the same cells and advances. Digits, signs and 胡 have
// fitted cells; another character gets the digit width, whatever its own.
Canvas drawScoreText(const std::string& text, int lineHeight)
{
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so 胡 is taken as one piece of
        // three bytes. The bounds check ends a truncated character at the end of the text.
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        chars.push_back(text.substr(i, n));
        i += n;
    }
    int width = 0;
    for (const auto& ch : chars) {
        width += cellWidthFor(ch, lineHeight);
    }
    // The sum of full cells is more than the overlapping glyphs need, so spare room is left on the
    // right. The extra 8 also keeps the width above zero for an empty text.
    Canvas c(width + 8, lineHeight);
    float x = 0;
    for (const auto& ch : chars) {
        const int w = cellWidthFor(ch, lineHeight);
        c.draw(Canvas::fromImage(scoreGlyph(ch, lineHeight, w)), x, 0);
        x += w - std::floor(std::max(2.0f, lineHeight * 0.065f) * 1.5f);
    }
    return c;
}

// Each entry pairs an output path with the function that writes it below the given root; nothing
// is drawn until that function is called. The function also writes the companion files, such as
// the atlas and its texture, which the path doesn't name.
std::vector<FileSetOutput> effectFiles()
{
    std::vector<FileSetOutput> list;
    list.push_back(
        {"Quillmar/Anim/operate.ExportJson", [](const std::filesystem::path& root) {
             // The first part names the animation and begins its frame names, so it must be unique
             // within this atlas; the second is the word drawn.
             const std::vector<std::pair<std::string, std::string>> words = {
                 {"chi", "吃"}, {"peng", "碰"},     {"hu", "胡"},        {"sao", "扫"},
                 {"pao", "跑"}, {"tilong", "提龙"}, {"dianpao", "点炮"},
             };
             std::vector<AnimationSpec> specs;
             std::vector<std::pair<std::string, std::function<Canvas()>>> frames;
             for (const auto& [name, word] : words) {
                 const bool hu = name == "hu";
                 for (int f = 1; f <= 5; ++f) {
                     // Captured by value because the function runs later, in writeAnimationSet,
                     // when f and hu no longer exist.
                     frames.push_back({frameFile(name, f), [w = word, f, hu] { return drawOperationFrame(w, f, hu); }});
                 }
                 // Eight steps from five pictures: 1 and 2, then 3 held for four steps, then 4 and
                 // 5.
                 specs.push_back({name,
                                  {frameFile(name, 1), frameFile(name, 2), frameFile(name, 3), frameFile(name, 3),
                                   frameFile(name, 3), frameFile(name, 3), frameFile(name, 4), frameFile(name, 5)},
                                  0.1,
                                  false});
             }
             return writeAnimationSet(root, "Quillmar/Anim/operate.ExportJson", "operate.plist", specs, frames);
         }});
    list.push_back(
        {"Quillmar/Anim/baojing.ExportJson", [](const std::filesystem::path& root) {
             std::vector<std::pair<std::string, std::function<Canvas()>>> frames;
             for (int f = 1; f <= 4; ++f) {
                 frames.push_back({frameFile("baojing", f), [f] { return drawBaoJingFrame(f); }});
             }
             const std::vector<AnimationSpec> specs = {
                 {"baojing",
                  {frameFile("baojing", 1), frameFile("baojing", 2), frameFile("baojing", 3), frameFile("baojing", 4)},
                  0.15,
                  true}};
             return writeAnimationSet(root, "Quillmar/Anim/baojing.ExportJson", "baojing.plist", specs, frames);
         }});
    list.push_back({"Quillmar/Anim/outcard.ExportJson", [](const std::filesystem::path& root) {
                        std::vector<std::pair<std::string, std::function<Canvas()>>> frames;
                        std::vector<std::string> names;
                        for (int f = 1; f <= 6; ++f) {
                            frames.push_back({frameFile("outcard", f), [f] { return drawOutCardFrame(f); }});
                            names.push_back(frameFile("outcard", f));
                        }
                        // The animation is called OutCardAnim although its frames begin with
                        // "outcard"; the two names are independent.
                        const std::vector<AnimationSpec> specs = {{"OutCardAnim", names, 0.12, true}};
                        return writeAnimationSet(root, "Quillmar/Anim/outcard.ExportJson", "outcard.plist", specs,
                                                 frames);
                    }});
    // The spark burst of 胡 as a particle effect, for the screen to start over the winner with the word.
    list.push_back({"Quillmar/Anim/huBurst.plist", [](const std::filesystem::path& root) {
                        // The spark is pure white; its change from gold to orange is given by
                        // startColor and endColor below.
                        Canvas spark(32, 32);
                        const Mask core = shapeMask(circle(16, 16, 4), 32, 32, 2);
                        const Mask rays =
                            shapeMask(unite(capsule(3, 16, 29, 16, 2.4f), capsule(16, 3, 16, 29, 2.4f)), 32, 32, 2);
                        spark.add(blurred(dilated(core, 3), 6), solid(rgbaHex(0xFFFFFF, 0.8f)));
                        spark.fill(rays, radial(16, 16, 14, rgbaHex(0xFFFFFF), rgbaHex(0xFFFFFF, 0)));
                        spark.fill(core, solid(rgbaHex(0xFFFFFF)));
                        // 320 particles a second over 0.35 s make about 112, and the shortest life
                        // of 0.45 s outlasts the burst, so they are all alive together. Raise
                        // maxParticles with the rate or the duration. The texture name must match
                        // the picture written below.
                        const std::string json =
                            "{\"format\": \"velmora-particles\", \"version\": 1, \"texture\": \"spark.png\",\n"
                            " \"duration\": 0.35, \"maxParticles\": 120, \"emissionRate\": 320,\n"
                            " \"life\": [0.45, 0.9], \"speed\": [180, 420], \"angle\": [0, 360],\n"
                            " \"gravity\": [0, -260], \"startSize\": [18, 30], \"endSize\": [4, 8],\n"
                            " \"positionVariance\": [40, 20],\n"
                            " \"startColor\": [255, 236, 150, 255], \"endColor\": [255, 140, 30, 0]}\n";
                        return writePicture(root / "Quillmar/Anim/spark.png", spark.toImage()) &&
                               writeTextFile(root / "Quillmar/Anim/huBurst.plist", json);
                    }});
    list.push_back({"Quillmar/Font/fntRltScore.fnt", [](const std::filesystem::path& root) {
                        return writeScoreFont(root, "Quillmar/Font/fntRltScore.fnt", "fntRltScore.png", 40);
                    }});
    // The same characters at a line height of 36; em, outline and cell widths all follow from that
    // number.
    list.push_back({"Quillmar/Font/fntFinish.fnt", [](const std::filesystem::path& root) {
                        return writeScoreFont(root, "Quillmar/Font/fntFinish.fnt", "fntFinish.png", 36);
                    }});
    return list;
}

} // namespace quillmar
