#pragma once
// The pictures of the login screen, the lobby, the room selection and the lobby's dialogs, drawn from shapes at build
// time in the look of LOOK.md: an ink-wash landscape behind translucent panels, dark wood dialog frames with a red
// lacquer title plaque, gold (confirm) and dark (cancel) buttons, lacquer icon buttons with gold symbols, and the
// three large tiles of the room-selection hub. Names are the resource names the scene files load.
//
// Thread safety: pure functions.

#include <functional>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace lobbyart {

struct Picture
{
    std::string name;
    std::function<engine::Image()> draw;
};

std::vector<Picture> lobbyPictures();

// One frame of a launch video: the landscape, a crane crossing and the emblem appearing;
// `t` runs from 0 to 1 over the clip.
engine::Image launchFrame(int width, int height, float t);
// The same over a landscape drawn once for the whole clip.
engine::Image launchFrame(const engine::Image& landscape, float t);

// The landscape alone (backgrounds and video frames share it).
engine::Image landscape(int width, int height, float mistShift, bool dim);

} // namespace lobbyart
