/*
 * Packs pictures into one texture and writes it with a JSON description, and writes animation
 * lists as JSON alone. Atlases and fonts take the same path: packFrames chooses the places, blit
 * copies the pixels, a string collects the JSON, and the texture is written before the text that
 * refers to it. The JSON is assembled by hand, so names must go through jsonString. Failures are
 * reported only as a false result.
 */
#include "tools/assetgen/AtlasWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <unistd.h>

namespace assetgen {

namespace fs = std::filesystem;

namespace {

// Copies whole rows of four-byte pixels, replacing what was there. Nothing is clipped, so the
// picture must fit inside dst at (x, y); the places and size from packFrames ensure that.
void blit(engine::Image& dst, const engine::Image& src, int x, int y)
{
    for (int row = 0; row < src.height; ++row) {
        std::copy_n(src.rgba.data() + static_cast<std::size_t>(row) * src.width * 4, src.width * 4,
                    dst.rgba.data() + (static_cast<std::size_t>(y + row) * dst.width + x) * 4);
    }
}

// Keeps the trailing slash so that a file name can be appended directly: "ui/main.plist" gives
// "ui/", and a name without a slash gives an empty string.
std::string folderOf(const std::string& name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool writeTextFile(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The temporary file sits in the target's own folder so that the rename stays on one file
    // system and replaces the target in one step. The process id keeps two running programs from
    // sharing it.
    const fs::path tmp = path.string() + ".tmp" + std::to_string(::getpid());
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

bool writePicture(const fs::path& path, const engine::Image& image)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return !ec && image.savePng(path.string());
}

std::vector<PackedFrame> packFrames(const std::vector<AtlasFrame>& frames, int maxWidth, int padding, int& width,
                                    int& height)
{
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, not frames, so the input stays untouched. The name settles equal heights,
    // because std::sort promises no order for ties.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (frames[a].image.height != frames[b].image.height) {
            return frames[a].image.height > frames[b].image.height;
        }
        return frames[a].name < frames[b].name;
    });
    // Results are stored under the input index, whatever the packing order; both callers rely on
    // placed[i] belonging to picture i.
    std::vector<PackedFrame> placed(frames.size());
    int x = padding, y = padding, shelf = 0;
    width = 0;
    for (const std::size_t i : order) {
        const auto& img = frames[i].image;
        // Starts a new shelf when the frame and its right padding do not fit. With maxWidth 100,
        // padding 2 and frames 40 wide, x runs 2, 44, and the third would need 128, so it wraps.
        // The second condition keeps a frame that is too wide from leaving an empty shelf; it is
        // placed anyway and the width grows with it.
        if (x + img.width + padding > maxWidth && x > padding) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        placed[i] = {frames[i].name, x, y, img.width, img.height};
        x += img.width + padding;
        width = std::max(width, x);
        shelf = std::max(shelf, img.height);
    }
    height = y + shelf + padding;
    // Textures with sides that are multiples of 4 upload cleanly everywhere.
    width = (width + 3) / 4 * 4;
    height = (height + 3) / 4 * 4;
    return placed;
}

bool writeAtlas(const fs::path& root, const std::string& atlasName, const std::string& textureName,
                const std::vector<AtlasFrame>& frames, int maxWidth, bool mipmaps)
{
    int w = 0, h = 0;
    const auto placed = packFrames(frames, maxWidth, 2, w, h);
    engine::Image texture(w, h);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        blit(texture, frames[i].image, placed[i].x, placed[i].y);
    }
    // Sorting a copy by name makes the order of the JSON entries independent of the caller's
    // order, while placed keeps its match with frames.
    auto sorted = placed;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string json = "{\"format\": \"velmora-atlas\", \"version\": 1, \"texture\": " + jsonString(textureName) +
                       (mipmaps ? ", \"mipmaps\": true" : "") + ",\n \"frames\": {";
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto& f = sorted[i];
        json += (i ? ",\n  " : "\n  ") + jsonString(f.name) + ": [" + std::to_string(f.x) + ", " + std::to_string(f.y) +
                ", " + std::to_string(f.width) + ", " + std::to_string(f.height) + "]";
    }
    json += "\n }}\n";
    // The JSON is written only if the texture succeeded, so a failed picture leaves any earlier
    // JSON in place.
    return writePicture(root / (folderOf(atlasName) + textureName), texture) && writeTextFile(root / atlasName, json);
}

bool writeBitmapFont(const fs::path& root, const std::string& fontName, const std::string& textureName, int lineHeight,
                     const std::vector<FontGlyph>& glyphs)
{
    std::vector<AtlasFrame> frames;
    for (const auto& g : glyphs) {
        // The character serves as the frame name, which packFrames uses only to order glyphs of
        // equal height. Offsets and advance do not affect packing and go straight to the JSON, in
        // the caller's order.
        frames.push_back({g.character, g.image});
    }
    int w = 0, h = 0;
    const auto placed = packFrames(frames, 1024, 2, w, h);
    engine::Image texture(w, h);
    std::string json = "{\"format\": \"velmora-bmfont\", \"version\": 1, \"texture\": " + jsonString(textureName) +
                       ", \"lineHeight\": " + std::to_string(lineHeight) + ",\n \"glyphs\": {";
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        blit(texture, glyphs[i].image, placed[i].x, placed[i].y);
        const auto& p = placed[i];
        json += (i ? ",\n  " : "\n  ") + jsonString(glyphs[i].character) + ": {\"rect\": [" + std::to_string(p.x) +
                ", " + std::to_string(p.y) + ", " + std::to_string(p.width) + ", " + std::to_string(p.height) +
                "], \"offset\": [" + std::to_string(glyphs[i].offsetX) + ", " + std::to_string(glyphs[i].offsetY) +
                "], \"advance\": " + std::to_string(glyphs[i].advance) + "}";
    }
    json += "\n }}\n";
    return writePicture(root / (folderOf(fontName) + textureName), texture) && writeTextFile(root / fontName, json);
}

bool writeAnimations(const fs::path& root, const std::string& fileName, const std::string& atlas,
                     const std::string& first, const std::vector<AnimationSpec>& animations)
{
    std::string json = "{\"format\": \"velmora-animations\", \"version\": 1";
    // Without an atlas the key is left out altogether, not written as an empty string.
    if (!atlas.empty()) {
        json += ", \"atlas\": " + jsonString(atlas);
    }
    json += ", \"first\": " + jsonString(first) + ",\n \"animations\": {";
    for (std::size_t i = 0; i < animations.size(); ++i) {
        const auto& a = animations[i];
        json += (i ? ",\n  " : "\n  ") + jsonString(a.name) + ": {\"frames\": [";
        for (std::size_t f = 0; f < a.frames.size(); ++f) {
            json += (f ? ", " : "") + jsonString(a.frames[f]);
        }
        char delay[32];
        // Three decimals fix the text form: 0.08 is written as 0.080, and 1.0 / 12 as 0.083.
        std::snprintf(delay, sizeof delay, "%.3f", a.delay);
        json += std::string("], \"delay\": ") + delay + ", \"loop\": " + (a.loop ? "true" : "false") + "}";
    }
    json += "\n }}\n";
    return writeTextFile(root / fileName, json);
}

} // namespace assetgen
