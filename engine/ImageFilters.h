#pragma once
// Filters on pictures that the label effects and the asset tool share.
//
//   blurAlpha   softens the alpha channel (three box passes, close to a Gaussian of sigma = radius / 2); colour
//               channels are left alone, so a one-colour mask becomes a soft shadow or glow of that colour.
//
// Thread safety: pure functions on the caller's picture.

#include "engine/Image.h"

namespace engine {

// `radius` in pixels (the blur's reach); 0 or less does nothing. Pixels outside the picture count as transparent.
void blurAlpha(Image& image, float radius);

} // namespace engine
