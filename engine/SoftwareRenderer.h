#pragma once
// Turns a draw list into pixels on the CPU: bilinear-sampled textured quads with colour and opacity, solid quads and
// polygons (edges smoothed with 4 × 4 coverage samples), and nested clip masks (rectangle, polygon, or a picture's
// opaque pixels). It is the one renderer of the engine: the window backend shows its output and screenshots are
// written from it, so what a test's screenshot shows is what the window shows.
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
