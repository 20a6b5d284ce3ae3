#pragma once
// The software renderer before its rewrite (render_bench's baseline; see the .cpp).

#include "engine/DrawList.h"
#include "engine/Image.h"

namespace bench {

void renderBefore(const engine::DrawList& list, engine::Image& target, float scale);

} // namespace bench
