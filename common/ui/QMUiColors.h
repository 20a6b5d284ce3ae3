#pragma once
// The framework's colours.

#include "engine/Color.h"

namespace QM {

// The gold of texts on dark panels (loading text, notice bar, ranking names).
inline constexpr engine::Color3B colorGold{255, 215, 72};
// A touched cell or button is tinted grey while pressed and back to white when released.
inline constexpr engine::Color3B colorPressed{170, 170, 170};
inline constexpr engine::Color3B colorReleased{255, 255, 255};

} // namespace QM
