/*
 * Builds the private-room options dialog and turns three pairs of check boxes into three numbers.
 * init() looks up every widget by name before pair() wires the boxes, because pair() and the
 * option getters use the found pointers without a null check. The chosen options are not kept in
 * members: the getters read the boxes when asked, and the create button asks them just before it
 * calls the stored callable.
 */
#include "lobby/GameSetUpRoomLayer.h"

#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "lobby/LobbyWidgets.h"

namespace QM {

using engine::ui::CheckBox;

engine::Ptr<GameSetUpRoomLayer> GameSetUpRoomLayer::create()
{
    return engine::makeInit<GameSetUpRoomLayer>();
}

bool GameSetUpRoomLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(100));
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameSetUpRoomLayer: %s cannot be loaded", kSceneFile);
        return false;
    }
    for (const char* name :
         {"Button_JuShu1", "Button_JuShu2", "Button_Zhuang1", "Button_Zhuang2", "Button_HuPai1", "Button_HuPai2"}) {
        if (getChild<CheckBox>(name) == nullptr) {
            QMLog::logError("GameSetUpRoomLayer: %s lacks the check box \"%s\"", kSceneFile, name);
            return false;
        }
    }
    auto* back = getChild<engine::ui::Widget>("Button_Return");
    auto* create = getChild<engine::ui::Widget>("Button_Create");
    if (back == nullptr || create == nullptr) {
        QMLog::logError("GameSetUpRoomLayer: %s lacks its buttons", kSceneFile);
        return false;
    }
    pair("Button_JuShu1", "Button_JuShu2", true);
    pair("Button_Zhuang1", "Button_Zhuang2", true);
    pair("Button_HuPai1", "Button_HuPai2", false);
    addPressFeedback(back, [this](engine::ui::Widget*) { closeSetupRoomLayer(); });
    addPressFeedback(create, [this](engine::ui::Widget*) {
        QMUiSound::play(QMUiSound::kButton);
        // The callable is optional; without one the press only plays its sound. This handler does
        // not close the dialog.
        if (create_) {
            create_(roundsOption(), dealerOption(), huOption());
        }
    });
    return true;
}

void GameSetUpRoomLayer::pair(const char* first, const char* second, bool firstSelected)
{
    CheckBox* a = getChild<CheckBox>(first);
    CheckBox* b = getChild<CheckBox>(second);
    auto select = [](CheckBox* chosen, CheckBox* partner) {
        chosen->setSelected(true);
        chosen->setTouchEnabled(false);
        partner->setSelected(false);
        partner->setTouchEnabled(true);
    };
    // The starting state goes through the same lambda as a later touch, so the selected box is
    // locked from the beginning. For the hu pair, firstSelected is false, so select(b, a) runs and
    // huOption() starts at 1.
    firstSelected ? select(a, b) : select(b, a);
    // Unselect events are ignored: a selected box takes no touches, so only its partner can change the pair.
    a->addEventListener([a, b, select](CheckBox*, CheckBox::EventType type) {
        if (type == CheckBox::EventType::SELECTED) {
            select(a, b);
        }
    });
    b->addEventListener([a, b, select](CheckBox*, CheckBox::EventType type) {
        if (type == CheckBox::EventType::SELECTED) {
            select(b, a);
        }
    });
}

int GameSetUpRoomLayer::roundsOption() const
{
    return findChildByName<CheckBox>("Button_JuShu1")->isSelected() ? 1 : 2;
}

int GameSetUpRoomLayer::dealerOption() const
{
    return findChildByName<CheckBox>("Button_Zhuang1")->isSelected() ? 0 : 1;
}

int GameSetUpRoomLayer::huOption() const
{
    return findChildByName<CheckBox>("Button_HuPai1")->isSelected() ? 0 : 1;
}

void GameSetUpRoomLayer::showSetupRoomLayer(engine::Node* parent, int zOrder, int tag)
{
    // A node has one parent at a time, so a call while the dialog is already shown does nothing.
    if (parent == nullptr || getParent() != nullptr) {
        return;
    }
    if (tag != 0) {
        // shared_from_this() needs an object that a shared pointer already owns, so the dialog has
        // to come from create().
        parent->addChild(shared_from_this(), zOrder, tag);
    } else {
        parent->addChild(shared_from_this(), zOrder);
    }
}

void GameSetUpRoomLayer::closeSetupRoomLayer()
{
    // The flag is set once and not reset, so a repeated press neither replays the sound nor
    // removes the layer again.
    if (closing_) {
        return;
    }
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    removeFromParent();
}

} // namespace QM
