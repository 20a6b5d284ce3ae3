#pragma once
// The parts of the client whose resources velmora-assetgen makes: pictures and files drawn in-process go into the
// catalogue; sounds are recipes for outside programs (tools/assetgen/SoundRecipes.h). main() calls them all. A new part
// (a game's table) adds its folder under tools/assetgen/, its function here and its call in main.cpp, and its sources
// in tools/assetgen/CMakeLists.txt.

#include <vector>

#include "tools/assetgen/Catalogue.h"
#include "tools/assetgen/CommandJobs.h"

namespace assetgen {

void addPlatformAssets(Catalogue& catalogue); // tools/assetgen/platform: buttons, panels, dialogs, heads, fonts
std::vector<FileJob> platformSounds();        // tools/assetgen/platform: the click and the dialog's close
void addGalleryAssets(Catalogue& catalogue);  // tools/assetgen/gallery: the gallery's backdrop

} // namespace assetgen
