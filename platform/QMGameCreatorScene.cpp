// The scene side of the game registry: opening a game's table and a game's own room screen. Kept apart from the
// registry itself (velmora_platform_scene) so that the session and its tables build and run without the scene graph.
#include "platform/QMGameCreator.h"

#include "base/QMLog.h"

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace QM {

bool QMGameCreator::startGameClient(std::uint32_t nameId, std::uint32_t deskNo, bool flag)
{
    const ItemCreator* game = findGame(nameId);
    if (game == nullptr || game->nameId == 0 || game->type == GAMETYPE_INVALID || !game->gameCreator) {
        QMLog::logWarning("QMGameCreator::startGameClient: game %u cannot be started", nameId);
        return false;
    }
    // Copied: the creator may register games (and so move the registry's entries) while it builds.
    const GameCreator creator = game->gameCreator;
    std::shared_ptr<engine::Node> layer = creator(deskNo, flag);
    if (!layer) {
        QMLog::logError("QMGameCreator::startGameClient: game %u built no table", nameId);
        return false;
    }
    layer->setName(kGameTableName);
    engine::Ptr<engine::Scene> scene = engine::Scene::create();
    scene->setName(kGameTableName);
    scene->addChild(layer);
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

bool QMGameCreator::startGameRoom(std::uint32_t nameId, engine::Node* parent)
{
    const ItemCreator* game = findGame(nameId);
    if (game == nullptr || !game->roomCreator) {
        return false;
    }
    const RoomCreator creator = game->roomCreator;
    return creator(parent) != nullptr;
}

} // namespace QM
