#pragma once
// The parts of the client whose resources the asset tool makes. Each adds its jobs to the catalogue; main() calls
// them all. A new part (a game's table) adds its folder under tools/assetgen/, its function here and its call in
// main.cpp, and its sources in tools/assetgen/CMakeLists.txt.

#include "tools/assetgen/Catalogue.h"

namespace assetgen {

void addPlatformAssets(Catalogue& catalogue); // tools/assetgen/platform: buttons, panels, dialogs, heads, fonts
void addGalleryAssets(Catalogue& catalogue);  // tools/assetgen/gallery: the gallery's backdrop

} // namespace assetgen
