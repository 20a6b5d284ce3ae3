#pragma once
// GameLists: the pages of the registered games, shown only when more than one game is registered
// ("platform/platformUi/game.csb": "PageView_Game", a page "Panel_Page" with a cell "Panel_Cell" per game).
//
// One page per registered game (in the registry's order), each cell named "Game_<name id>"; with n = ceil(games / 3)
// at least 2, n indicators at (half the width + (i - n / 2) × 30, 0.22 × height), indicator i lit when the current
// page / 3 is i. A cell grows to 1.1 over 0.2 s while pressed and back to 1 when released; a press that ends plays
// the button sound, makes the game current, runs the two callables the lobby gave (the room list; the lobby's bars)
// and removes the layer.
//
// Thread safety: UI thread only.

#include <functional>
#include <vector>

#include "common/ui/QMLayer.h"

namespace engine {
class Sprite;
namespace ui {
class PageView;
class Widget;
} // namespace ui
} // namespace engine

namespace QM {

class GameLists : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/game.csb";

    static engine::Ptr<GameLists> create();
    bool init() override;

    void setCallables(std::function<void()> roomList, std::function<void()> bars);
    // Runs both callables (a contest entry takes the player past the list).
    void runCallables();
    void updateGamePeopleCount(unsigned nameId, unsigned count);

    std::size_t pageCount() const;
    std::size_t indicatorCount() const { return indicators_.size(); }

private:
    void onCell(engine::ui::Widget* cell);
    void showIndicators();

    engine::ui::PageView* pages_ = nullptr;
    std::vector<engine::Sprite*> indicators_;
    std::function<void()> roomList_;
    std::function<void()> bars_;
};

} // namespace QM
