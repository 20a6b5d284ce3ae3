/*
 * Turns shapes given in a node's own space into commands at the end of the shared DrawList.
 * Corners and polygon points pass through the visit state's world transform here, and drawing
 * commands also get the state's colour and opacity folded in, so a command needs nothing more from
 * its node. Order in the list is drawing order, and a clip push governs what follows it until its
 * pop. Drawing calls that would show nothing add no command, while clip calls append one
 * unconditionally.
 */
#include "engine/DrawList.h"

#include <algorithm>

#include "engine/Node.h"

namespace engine {

// Each corner is transformed on its own, so a rotated or skewed node gives a true four-cornered
// shape, not a bounding box. The order follows the local rectangle, whatever way up it lands on
// screen.
void DrawListBuilder::quadCorners(DrawCommand& cmd, const Rect& local, const VisitState& state)
{
    cmd.corners[0] = state.world.apply({local.minX(), local.minY()});
    cmd.corners[1] = state.world.apply({local.maxX(), local.minY()});
    cmd.corners[2] = state.world.apply({local.maxX(), local.maxY()});
    cmd.corners[3] = state.world.apply({local.minX(), local.maxY()});
}

void DrawListBuilder::addTexturedQuad(const Ptr<Texture>& texture, const Rect& source, const Rect& local,
                                      const VisitState& state, BlendMode blend)
{
    if (!texture || state.opacity == 0 || local.size.width <= 0 || local.size.height <= 0) {
        return;
    }
    // The reference points into the commands vector, so it must not be used after another command
    // is appended.
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::TexturedQuad;
    cmd.blend = blend;
    cmd.color = Color4B(state.color, state.opacity);
    cmd.texture = texture;
    cmd.source = source;
    quadCorners(cmd, local, state);
}

void DrawListBuilder::addNineSlice(const Ptr<Texture>& texture, const Rect& source, const CapInsets& insets,
                                   const Rect& local, const VisitState& state, BlendMode blend)
{
    if (insets.empty()) {
        addTexturedQuad(texture, source, local, state, blend);
        return;
    }
    const float sw = source.size.width, sh = source.size.height;
    const float dw = local.size.width, dh = local.size.height;
    // Opacity is not tested here, because addTexturedQuad drops every cell when it is zero.
    if (!texture || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        return;
    }
    // Source borders, cut to the picture (keeping their ratio when both sides together are wider).
    float l = std::max(0.0f, insets.left), r = std::max(0.0f, insets.right);
    float t = std::max(0.0f, insets.top), b = std::max(0.0f, insets.bottom);
    // With a picture 30 wide and insets of 20 and 20, k is 0.75 and both become 15, which leaves
    // no centre column.
    if (l + r > sw) {
        const float k = sw / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > sh) {
        const float k = sh / (t + b);
        t *= k;
        b *= k;
    }
    // Destination borders: the source's size in points, shrunk together when the rectangle is smaller.
    const float kx = l + r > dw ? dw / (l + r) : 1.0f;
    // For borders of 20 and 20 in a height of 30, ky is 0.75, so each takes 15 and the middle row
    // vanishes. The two axes shrink independently.
    const float ky = t + b > dh ? dh / (t + b) : 1.0f;
    const float dl = l * kx, dr = r * kx, dt = t * ky, db = b * ky;

    // Columns left to right; rows top to bottom in the picture (y down), bottom to top on screen (y up).
    const float sx[4] = {source.minX(), source.minX() + l, source.maxX() - r, source.maxX()};
    const float sy[4] = {source.minY(), source.minY() + t, source.maxY() - b, source.maxY()};
    const float lx[4] = {local.minX(), local.minX() + dl, local.maxX() - dr, local.maxX()};
    const float ly[4] = {local.maxY(), local.maxY() - dt, local.minY() + db, local.minY()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float srcW = sx[col + 1] - sx[col], srcH = sy[row + 1] - sy[row];
            const float dstW = lx[col + 1] - lx[col], dstH = ly[row] - ly[row + 1];
            // A zero inset or a used-up centre makes an empty cell. With only left and right
            // insets, for instance, just the middle row survives, as up to three quads.
            if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) {
                continue;
            }
            // ly runs downwards, so ly[row + 1] is the cell's lower edge and therefore its origin.
            addTexturedQuad(texture, Rect(sx[col], sy[row], srcW, srcH), Rect(lx[col], ly[row + 1], dstW, dstH), state,
                            blend);
        }
    }
}

void DrawListBuilder::addSolidQuad(const Rect& local, Color4B color, const VisitState& state)
{
    // The alpha test comes after the multiplication, so a clear fill and a fully transparent node
    // are both caught by it.
    const Color4B c(color.rgb() * state.color, mul8(color.a, state.opacity));
    if (c.a == 0 || local.size.width <= 0 || local.size.height <= 0) {
        return;
    }
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::SolidQuad;
    cmd.color = c;
    quadCorners(cmd, local, state);
}

void DrawListBuilder::addSolidPolygon(const std::vector<Vec2>& local, Color4B color, const VisitState& state)
{
    const Color4B c(color.rgb() * state.color, mul8(color.a, state.opacity));
    if (c.a == 0 || local.size() < 3) {
        return;
    }
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::SolidPolygon;
    cmd.color = c;
    // Points are referenced by index, which stays valid when the vector grows. If the list holds 4
    // points, a triangle gets firstPoint 4 and pointCount 3. The index must be read before the
    // points are pushed.
    cmd.firstPoint = static_cast<std::uint32_t>(list_.points.size());
    cmd.pointCount = static_cast<std::uint32_t>(local.size());
    for (const auto& p : local) {
        list_.points.push_back(state.world.apply(p));
    }
}

void DrawListBuilder::pushClipQuad(const Rect& local, const VisitState& state)
{
    // There is no early return for an empty rectangle: the caller's popClip must still find its
    // push.
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::ClipQuad;
    quadCorners(cmd, local, state);
}

void DrawListBuilder::pushClipPolygon(const std::vector<Vec2>& local, const VisitState& state)
{
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::ClipPolygon;
    cmd.firstPoint = static_cast<std::uint32_t>(list_.points.size());
    cmd.pointCount = static_cast<std::uint32_t>(local.size());
    for (const auto& p : local) {
        list_.points.push_back(state.world.apply(p));
    }
}

void DrawListBuilder::pushClipTexturedQuad(const Ptr<Texture>& texture, const Rect& source, const Rect& local,
                                           const VisitState& state)
{
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::ClipTexturedQuad;
    cmd.texture = texture;
    cmd.source = source;
    quadCorners(cmd, local, state);
}

void DrawListBuilder::popClip()
{
    // Nothing here counts open clips, so callers must pair each push with one pop.
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::ClipPop;
}

} // namespace engine
