/*
 * Builds a paged list of the registered games from one template page and turns a finished press
 * into a choice of game. init clones the template per game, ties each clone's cell to its registry
 * record, and adds indicator dots that showIndicators relights on page events. onCell reads the
 * record back, sets the current game in QMGameCreator and runs the callables, so setCallables has
 * to be called before the player can press a cell.
 */
#include "lobby/GameLists.h"

#include "base/QMLog.h"
#include "common/ui/QMUiSound.h"
#include "common/util/QMConverCode.h"
#include "engine/Actions.h"
#include "engine/Sprite.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "platform/QMGameCreator.h"

#include <cstdint>
#include <cstdio>

namespace QM {

namespace {

constexpr const char* kIndicatorOn = "platform/platformUi/res/page_Prompt_Press.png";
constexpr const char* kIndicatorOff = "platform/platformUi/res/page_Prompt_Nomal.png";

} // namespace

engine::Ptr<GameLists> GameLists::create()
{
    return engine::makeInit<GameLists>();
}

bool GameLists::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameLists: %s cannot be loaded", kSceneFile);
        return false;
    }
    pages_ = getChild<engine::ui::PageView>("PageView_Game");
    engine::Node* page = getChild("Panel_Page");
    // The cell is checked once on the template; the loop below relies on that and uses the clone's
    // cell without a null test.
    if (pages_ == nullptr || page == nullptr || page->findChildByName("Panel_Cell") == nullptr) {
        QMLog::logError("GameLists: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    // Holds the template while it is cloned, since removePage may drop the view's reference to it.
    engine::Ptr<engine::Node> pageTemplate = page->shared_from_this();
    pages_->removePage(page); // the template is no page of the view
    std::vector<tagComNameInfo*> games = QMGameCreator::getInstance()->getValidGames();
    for (tagComNameInfo* game : games) {
        engine::Ptr<engine::Node> copy = pageTemplate->clone();
        auto* cell = copy->findChildByName<engine::ui::Widget>("Panel_Cell");
        cell->setName("Game_" + std::to_string(game->uNameID));
        // The cell keeps a bare pointer and owns nothing, so the registry's record must outlive
        // the cell.
        cell->setUserData(game);
        cell->setTouchEnabled(true);
        cell->addTouchEventListener([this](engine::ui::Widget* w, engine::ui::Widget::TouchEventType type) {
            using Type = engine::ui::Widget::TouchEventType;
            if (type == Type::BEGAN) {
                w->runAction(engine::ScaleTo::create(0.2f, 1.1f));
            } else if (type == Type::CANCELED) {
                w->runAction(engine::ScaleTo::create(0.2f, 1.0f));
            } else if (type == Type::ENDED) {
                w->runAction(engine::ScaleTo::create(0.2f, 1.0f));
                onCell(w);
            }
        });
        pages_->addPage(copy);
    }
    // Rounds up in integers: 3 games give 5 / 3 = 1, so no dots, while 4 games give 6 / 3 = 2.
    const int n = std::max(0, static_cast<int>((games.size() + 2) / 3));
    if (n >= 2) {
        const engine::Size screen = getLayerSize();
        for (int i = 0; i < n; ++i) {
            auto dot = engine::Sprite::create(i == 0 ? kIndicatorOn : kIndicatorOff);
            if (!dot) {
                continue;
            }
            // With n = 3 the dots stand at -30, 0 and +30 from the middle.
            dot->setPosition(screen.width / 2 + static_cast<float>(i - n / 2) * 30.0f, 0.22f * screen.height);
            addChild(dot, 10);
            indicators_.push_back(dot.get());
        }
        pages_->addEventListener([this](engine::ui::PageView*, engine::ui::PageView::EventType) { showIndicators(); });
    }
    pages_->setCurrentPageIndex(0);
    return true;
}

std::size_t GameLists::pageCount() const
{
    return pages_->getPages().size();
}

void GameLists::showIndicators()
{
    // Pages 0 to 2 light dot 0, pages 3 to 5 light dot 1.
    const long group = pages_->getCurrentPageIndex() / 3;
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        indicators_[i]->setTexture(static_cast<long>(i) == group ? kIndicatorOn : kIndicatorOff);
    }
}

void GameLists::setCallables(std::function<void()> roomList, std::function<void()> bars)
{
    roomList_ = std::move(roomList);
    bars_ = std::move(bars);
}

void GameLists::runCallables()
{
    // Local copies keep both callables alive even if the first one replaces them or destroys this
    // layer.
    std::function<void()> roomList = roomList_;
    std::function<void()> bars = bars_;
    if (roomList) {
        roomList();
    }
    if (bars) {
        bars();
    }
}

void GameLists::updateGamePeopleCount(unsigned nameId, unsigned count)
{
    if (auto* cell = findChildByName("Game_" + std::to_string(nameId))) {
        if (auto* text = cell->findChildByName<engine::ui::Text>("Text_PeopleCount")) {
            // 32 bytes suffice: ten digits of a 32-bit count, three bytes for the UTF-8 character
            // and the terminator.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%u人", count);
            text->setString(buffer);
        }
    }
}

void GameLists::onCell(engine::ui::Widget* cell)
{
    const auto* game = static_cast<const tagComNameInfo*>(cell->getUserData());
    if (game == nullptr) {
        return;
    }
    QMUiSound::play(QMUiSound::kButton);
    QMGameCreator::getInstance()->setCurrentGame(game->uNameID);
    // A callable may detach this layer; the reference keeps it alive until removeFromParent has
    // returned.
    engine::Ptr<engine::Node> keep = shared_from_this();
    runCallables();
    removeFromParent();
}

} // namespace QM
