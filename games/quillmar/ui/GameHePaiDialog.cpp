/*
 * Shows one of two yes/no panels from a scene file and passes the tapped button to the table as a
 * choice number, after which the dialog takes itself off its parent.
 */
#include "games/quillmar/ui/GameHePaiDialog.h"

#include "engine/ui/Button.h"
#include "games/quillmar/ui/SceneRoot.h"

#include <string>

namespace Quillmar {

engine::Ptr<GameHePaiDialog> GameHePaiDialog::create(IGameResultTable* table, bool hePai)
{
    auto dialog = std::make_shared<GameHePaiDialog>();
    if (!dialog->init(table, hePai)) {
        return nullptr;
    }
    return dialog;
}

bool GameHePaiDialog::init(IGameResultTable* table, bool hePai)
{
    if (!QMLayer::init()) {
        return false;
    }
    table_ = table;
    setName(kName);
    engine::Node* main = SceneRoot::load(this, kSceneFile, false);
    if (main == nullptr) {
        return false;
    }
    engine::Node* panels[2] = {SceneRoot::need(main, "HePaiPanel1", kSceneFile),
                               SceneRoot::need(main, "HePaiPanel2", kSceneFile)};
    for (int p = 0; p < 2; ++p) {
        if (panels[p] == nullptr) {
            return false;
        }
        // Both start hidden, so showing one after the loop leaves exactly one panel visible.
        panels[p]->setVisible(false);
        auto* cancel = SceneRoot::need<engine::ui::Button>(panels[p], "btnCancel", kSceneFile);
        auto* confirm = SceneRoot::need<engine::ui::Button>(panels[p], "btnConfirm", kSceneFile);
        if (cancel == nullptr || confirm == nullptr) {
            return false;
        }
        // For p = 1 base is 2, so cancel answers 3 and confirm 4; for p = 0 they answer 1 and 2.
        const int base = p * 2;
        cancel->addClickEventListener([this, base](engine::ui::Widget*) { answer(base + 1); });
        confirm->addClickEventListener([this, base](engine::ui::Widget*) { answer(base + 2); });
    }
    panels[hePai ? 0 : 1]->setVisible(true);
    return true;
}

void GameHePaiDialog::answer(int choice)
{
    if (answered_) {
        return;
    }
    // Set before the table is told, so a second tap during its reaction reports nothing.
    answered_ = true;
    if (table_ != nullptr) {
        table_->doUserHePaiEvent(choice);
    }
    // Kept last: the parent may hold the last owner, so no member is touched afterwards.
    removeFromParent();
}

} // namespace Quillmar
