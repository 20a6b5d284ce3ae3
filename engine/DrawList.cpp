#include "engine/DrawList.h"

#include "engine/Node.h"

namespace engine {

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
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::TexturedQuad;
    cmd.blend = blend;
    cmd.color = Color4B(state.color, state.opacity);
    cmd.texture = texture;
    cmd.source = source;
    quadCorners(cmd, local, state);
}

void DrawListBuilder::addSolidQuad(const Rect& local, Color4B color, const VisitState& state)
{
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
    cmd.firstPoint = static_cast<std::uint32_t>(list_.points.size());
    cmd.pointCount = static_cast<std::uint32_t>(local.size());
    for (const auto& p : local) {
        list_.points.push_back(state.world.apply(p));
    }
}

void DrawListBuilder::pushClipQuad(const Rect& local, const VisitState& state)
{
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
    DrawCommand& cmd = list_.commands.emplace_back();
    cmd.kind = DrawCommand::Kind::ClipPop;
}

} // namespace engine
