#pragma once
// What the two reward dialogs share: the chest's animation, the coin panel's entry, the gold burst, the button state.
//
// Thread safety: UI thread only.

#include <string>

namespace engine {
class Node;
namespace ui {
class Button;
}
} // namespace engine

namespace QM {

// "Sprite_Action" plays "1.png", "2.png", "3.png" of `basePath`, 0.1 s each, for ever; "Panel_Coin_Scale" fades in
// and scales to 1 over 0.2 s (ease-out, rate 2).
void startRewardMotion(engine::Node* dialog, const std::string& basePath);
// The claim button enabled and bright, or disabled and dimmed.
void setClaimOpen(engine::ui::Button* button, bool open);
// The gold burst once at `dialog`'s position, on the running scene at z-order 100000001; it removes itself.
void playRewardBurst(engine::Node* dialog, const char* particleFile);

} // namespace QM
