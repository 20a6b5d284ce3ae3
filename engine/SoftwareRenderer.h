#pragma once
// Turns a draw list into pixels on the CPU: textured quads sampled bilinearly (trilinearly through the mipmap levels of
// a mipmapped texture drawn smaller) in fixed point, with colour and opacity, normal or additive; solid quads and
// polygons (polygon edges smoothed with 4 × 4 coverage samples); nested clips (rectangle, polygon, or a picture's
// opaque pixels). The headless backend's renderer: screenshots and tests. The window draws the same list on the GPU
// (engine/gl/GlRenderer.h); a test holds the two to the same picture.
//
// Cost: each command touches only the pixels inside its bounds cut to the open clip's; a clip is kept as its bounds
// plus, unless it is a plain rectangle, a coverage buffer of those bounds; an unrotated, unscaled picture on whole
// pixels is blended row by row without filtering.
//
// Thread safety: a pure function of its arguments; UI thread in practice.

#include "engine/DrawList.h"
#include "engine/Image.h"

namespace engine {

class SoftwareRenderer
{
public:
    // Draws `list` over `target` (its current pixels are the background). `scale` is pixels per design point; the
    // design origin (bottom left) maps to the target's bottom-left corner.
    static void render(const DrawList& list, Image& target, float scale);
};

} // namespace engine
