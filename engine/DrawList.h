#pragma once
// The draw list: what one frame shows, as a flat list of commands in drawing order, in design coordinates.
//
// The director builds it from the running scene only when something changed since the last build (any change of a
// node marks the scene changed), so an idle frame does no drawing work at all. The software renderer turns a list
// into pixels: the window backend on each changed frame, the headless backend only when a screenshot is asked for.
//
// Commands: a textured quad (a sprite, a label), a solid quad (a colour layer), a solid polygon (a drawn shape), and
// clip push/pop (a rectangle, a polygon, or the opaque pixels of a textured quad) that limit what the commands
// between them may touch. Drawing commands blend over what is below them (normal) or add their light to it
// (additive: glows, sparks).
//
// Clip rules, the same in every renderer: a rectangle or polygon clip keeps the pixels whose centre lies inside it
// (the software renderer smooths a polygon's edge); a picture clip keeps the pixels where the picture's alpha is at
// least one half. Clips nest: a pixel is drawn only when every open clip keeps it.
//
// Thread safety: UI thread only.

#include <cstdint>
#include <vector>

#include "engine/Color.h"
#include "engine/Geometry.h"
#include "engine/Ptr.h"

namespace engine {

class Texture;
struct VisitState;

// The borders of a 9-slice picture, in the picture's pixels: the corners keep their size, the edges stretch along
// one axis and the centre along both. All zero: no 9-slice (the picture stretches whole).
struct CapInsets
{
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    constexpr bool empty() const { return left <= 0 && top <= 0 && right <= 0 && bottom <= 0; }
    constexpr bool operator==(const CapInsets& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

enum class BlendMode : std::uint8_t
{
    Normal,   // source over
    Additive, // destination + source (premultiplied), clamped
};

struct DrawCommand
{
    enum class Kind : std::uint8_t
    {
        TexturedQuad,
        SolidQuad,
        SolidPolygon,
        ClipQuad,
        ClipPolygon,
        ClipTexturedQuad,
        ClipPop,
    };

    Kind kind = Kind::SolidQuad;
    BlendMode blend = BlendMode::Normal;
    Color4B color;        // modulation (textured) or fill colour; alpha includes the displayed opacity
    Vec2 corners[4];      // bottom left, bottom right, top right, top left
    Rect source;          // texture pixels, origin top left
    Ptr<Texture> texture; // textured kinds
    std::uint32_t firstPoint = 0;
    std::uint32_t pointCount = 0;
};

class DrawList
{
public:
    std::vector<DrawCommand> commands;
    std::vector<Vec2> points; // polygon vertices, referenced by firstPoint / pointCount

    void clear()
    {
        commands.clear();
        points.clear();
    }
};

class DrawListBuilder
{
public:
    explicit DrawListBuilder(DrawList& list) : list_(list) {}

    // `local` is the rectangle in the node's space that the picture covers.
    void addTexturedQuad(const Ptr<Texture>& texture, const Rect& source, const Rect& local, const VisitState& state,
                         BlendMode blend = BlendMode::Normal);
    // The picture stretched over `local` by its cap insets, as up to nine textured quads (so every renderer draws it
    // without knowing of 9-slice): corners at their size (one source pixel per point), edges and centre stretched.
    // Insets wider than the picture are cut to it; a rectangle smaller than the corners shrinks them in proportion.
    // Empty insets draw one quad, as addTexturedQuad.
    void addNineSlice(const Ptr<Texture>& texture, const Rect& source, const CapInsets& insets, const Rect& local,
                      const VisitState& state, BlendMode blend = BlendMode::Normal);
    void addSolidQuad(const Rect& local, Color4B color, const VisitState& state);
    void addSolidPolygon(const std::vector<Vec2>& local, Color4B color, const VisitState& state);
    void pushClipQuad(const Rect& local, const VisitState& state);
    void pushClipPolygon(const std::vector<Vec2>& local, const VisitState& state);
    void pushClipTexturedQuad(const Ptr<Texture>& texture, const Rect& source, const Rect& local,
                              const VisitState& state);
    void popClip();

private:
    void quadCorners(DrawCommand& cmd, const Rect& local, const VisitState& state);
    DrawList& list_;
};

} // namespace engine
