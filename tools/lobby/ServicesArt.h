#pragma once
// The pictures of the lobby's service dialogs — bank tabs, store coin piles and pay buttons, contest backgrounds,
// count-down numerals and rank medals, ranking medals, the reward chest, gift-shop prizes, the identity-card photo
// buttons and the list cells — drawn from shapes at build time in the look of LOOK.md (dark wood, lacquer red, gold
// brush lettering), under the resource names the dialogs' scene files and code load.
//
// Thread safety: pure functions.

#include <functional>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace lobbyart {

struct ServicePicture
{
    std::string name;
    std::function<engine::Image()> draw;
};

std::vector<ServicePicture> servicePictures();

// The atlas files (velmora-atlas JSON) that go with the pictures: name and text.
std::vector<std::pair<std::string, std::string>> serviceAtlases();

} // namespace lobbyart
