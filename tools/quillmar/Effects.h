#pragma once
// The table's animations (operation words, bao-jing, the play prompt) and its gold score fonts.
//
// Thread safety: pure functions (the glyph painters are per thread).

#include <string>

#include "tools/assetgen/Raster.h"

namespace quillmar {

// Frame `frame` (1–5) of an operation word's burst: 1–2 the word lands in a ring of light, 3 it rests in its glow,
// 4–5 it fades. `sparks` adds the short spark burst of 胡.
assetgen::Canvas drawOperationFrame(const std::string& word, int frame, bool sparks);
// Frame 1–4 of the looping bao-jing pulse.
assetgen::Canvas drawBaoJingFrame(int frame);
// Frame 1–6 of the looping play prompt (the arrow bobs).
assetgen::Canvas drawOutCardFrame(int frame);
// A line of the gold score font at its line height (for review sheets).
assetgen::Canvas drawScoreText(const std::string& text, int lineHeight);

} // namespace quillmar
