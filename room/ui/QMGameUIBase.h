#pragma once
// QMGameUIBase: the base of every game's table screen (the card game's GameTableUI derives from it): a framework
// layer with two hooks to build and tear down the game's interface, and a shortcut to the room connection.
//
//   create<Game>  makes a game's table screen (see below); a game's own create() calls it
//   init          the QMLayer initialisation, then loadUI(); it also makes the dissolve vote's screens
//                 (QMDissolveVoteUI) the ones every table logic uses
//   unLoadUI      runs exactly once for a screen whose loadUI() ran, whichever comes first: when the layer leaves
//                 the scene for good (its cleanup: removal or scene replacement), or just before a screen that never
//                 got there is destroyed (it never entered a scene, or was dropped without a removal)
//   sendData      QMRoomLogic::sendData with the same arguments
//
// Why a factory: the destructor of this base runs after the game's part is gone, so a game's unLoadUI() could no
// longer run from it. The screen that create<Game> returns is held with a deleter that unloads the whole, still
// living object first. A screen made another way (engine::makeInit) only unloads at its cleanup; should it be
// destroyed before one, the base's destructor logs the miss.
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace QM {

class QMGameUIBase : public QMLayer
{
public:
    ~QMGameUIBase() override;

    // Makes a Game (its constructor reachable from here), runs init(args...) and returns it, held so that its
    // unLoadUI() runs before it is destroyed when no cleanup came first. Null when init fails.
    template <class Game, class... Args>
    static engine::Ptr<Game> create(Args&&... args)
    {
        static_assert(std::is_base_of_v<QMGameUIBase, Game>, "a table screen derives from QMGameUIBase");
        engine::Ptr<Game> screen(new Game(), [](Game* game) {
            game->unloadOnce();
            delete game;
        });
        if (!screen->init(std::forward<Args>(args)...)) {
            return nullptr;
        }
        return screen;
    }

    bool init() override;
    void cleanup() override;

    virtual void loadUI();
    virtual void unLoadUI();

    // Returns the bytes sent, 0 when nothing could be built, -1 when not connected.
    int sendData(unsigned int mainId, unsigned int assistantId, void* body, int size);

private:
    // unLoadUI() once, and only after loadUI().
    void unloadOnce();

    bool loaded_ = false;
    bool unloaded_ = false;
};

} // namespace QM
