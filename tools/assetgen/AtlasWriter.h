#pragma once
// Writers of the companion formats of docs/scene-format.md for the asset tools: sprite-frame atlases (pictures packed
// into one texture plus the JSON atlas under its ".plist" name), bitmap fonts (".fnt") and named frame animations
// (".ExportJson"). Packing is a fixed function of the pictures' sizes and names, so the output is deterministic.
//
// Thread safety: plain functions.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace assetgen {

struct AtlasFrame
{
    std::string name; // frame name ("mid0x01.png")
    engine::Image image;
};

struct PackedFrame
{
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

// Places the frames on shelves (tallest first, then by name) in a texture at most `maxWidth` wide, `padding`
// transparent pixels apart; returns the places and sets the texture's size.
std::vector<PackedFrame> packFrames(const std::vector<AtlasFrame>& frames, int maxWidth, int padding, int& width,
                                    int& height);

// Writes `root`/`atlasName` (JSON) and its texture `root`/dir(atlasName)/`textureName`. False on failure.
// `mipmaps` marks the atlas for pictures drawn smaller than their size (the renderers sample halved copies).
bool writeAtlas(const std::filesystem::path& root, const std::string& atlasName, const std::string& textureName,
                const std::vector<AtlasFrame>& frames, int maxWidth = 2048, bool mipmaps = false);

struct FontGlyph
{
    std::string character; // one UTF-8 character
    engine::Image image;
    int offsetX = 0, offsetY = 0; // from the pen position, y down from the line's top
    int advance = 0;
};

bool writeBitmapFont(const std::filesystem::path& root, const std::string& fontName, const std::string& textureName,
                     int lineHeight, const std::vector<FontGlyph>& glyphs);

struct AnimationSpec
{
    std::string name;
    std::vector<std::string> frames;
    double delay = 0.08;
    bool loop = false;
};

// An animation file whose frames come from the atlas `atlas` (relative to the file's folder; empty: none).
bool writeAnimations(const std::filesystem::path& root, const std::string& fileName, const std::string& atlas,
                     const std::string& first, const std::vector<AnimationSpec>& animations);

// Writes a text file atomically, creating its folders.
bool writeTextFile(const std::filesystem::path& path, const std::string& text);
// Writes a picture as PNG, creating its folders.
bool writePicture(const std::filesystem::path& path, const engine::Image& image);

// A JSON string literal.
std::string jsonString(const std::string& s);

} // namespace assetgen
