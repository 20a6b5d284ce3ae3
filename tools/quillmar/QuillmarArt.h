#pragma once
// The card table's pictures, atlases, bitmap fonts and animations, as a list of named outputs that the generator
// draws (in parallel) and writes under the generated resources.
//
// Thread safety: the draw functions may run on several threads at once.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/Raster.h"

namespace quillmar {

// One picture file under its resource name.
struct PictureOutput
{
    std::string name;
    std::function<assetgen::Canvas()> draw;
};

// A file set written as a whole (an atlas with its texture, a font, an animation file with its atlas); `write`
// draws and writes it under the root and returns false on failure.
struct FileSetOutput
{
    std::string name;
    std::function<bool(const std::filesystem::path& root)> write;
};

std::vector<PictureOutput> tablePictures();      // TableArt.cpp
std::vector<PictureOutput> expressionPictures(); // Faces.cpp
std::vector<FileSetOutput> cardAtlases();        // Cards atlas (CardAtlas.cpp)
std::vector<FileSetOutput> effectFiles();        // animations and bitmap fonts (Effects.cpp)

// Draws one expression face (1–31) at `size` pixels.
assetgen::Canvas drawExpression(int number, int size);

} // namespace quillmar
