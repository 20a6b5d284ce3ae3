/*
 * Loads the rules scene over a shade, fits the scroll area to the text, and then only attaches and
 * removes itself. Until it is shown, the pointer from create is what keeps it alive.
 */
#include "lobby/GameRuleLayer.h"

#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyWidgets.h"

namespace QM {

engine::Ptr<GameRuleLayer> GameRuleLayer::create()
{
    auto layer = std::make_shared<GameRuleLayer>();
    return layer->init() ? layer : nullptr;
}

bool GameRuleLayer::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    addChild(makeShade(150, true));
    if (CsbNode(kSceneFile) == nullptr || getChild("Button_Close") == nullptr || getChild("Text_Rule") == nullptr) {
        QMLog::logError("GameRuleLayer: %s is missing or lacks one of its widgets", kSceneFile);
        return false;
    }
    addPressFeedback(getChild<engine::ui::Widget>("Button_Close"), [this](engine::ui::Widget*) { closeRule(); });
    // The text's height decides how far the rules scroll.
    auto* scroll = getChild<engine::ui::ScrollView>("ScrollView_Rule");
    auto* text = getChild<engine::ui::Text>("Text_Rule");
    if (scroll != nullptr && text != nullptr) {
        const engine::Size shown = scroll->getContentSize();
        // Never lower than the view, so a short text still starts at the top. In a view 400 high,
        // a text of 300 gives 400 and one of 900 gives 920, with a margin of 10 above and below.
        const float height = std::max(shown.height, text->getContentSize().height + 20);
        scroll->setInnerContainerSize({shown.width, height});
        text->setAnchorPoint({0, 1});
        text->setPosition(10, height - 10);
    }
    return true;
}

void GameRuleLayer::showGameRuleLayer(engine::Node* parent, int zOrder, int tag)
{
    // A dialog that is already attached stays where it is.
    if (parent == nullptr || getParent() != nullptr) {
        return;
    }
    if (tag != 0) {
        parent->addChild(shared_from_this(), zOrder, tag);
    } else {
        parent->addChild(shared_from_this(), zOrder);
    }
}

void GameRuleLayer::closeRule()
{
    QMUiSound::play(QMUiSound::kClose);
    removeFromParent();
}

} // namespace QM
