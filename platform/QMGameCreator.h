#pragma once
// QMGameCreator: the registry of the games this client carries.
//
// Each game is compiled in and registered at start-up under the game name id the platform server uses for it, with
// a game type, the builder of its table screen and (optionally) of a room screen of its own. The registry learns
// each game's kind id from the platform's game name list, tells which of the server's games are installed and in
// which order to list them (the order of registration), holds the current game the lobby works with, and starts a
// game's table screen when the player has a seat.
//
// Priorities: the first registered game has priority 0, the next 1, and so on; 255 is never a valid priority, so
// at most 255 games can be registered (a further registration is refused).
//
// Thread safety: UI thread only. Lifetime: a singleton made on the first getInstance(); destroyInstance() deletes it.

#include "platform/QMComRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {
class Node;
}

namespace QM {

class QMGameCreator
{
public:
    enum GAMETYPE : std::int32_t
    {
        GAMETYPE_INVALID = 0, // no valid type
        GAMETYPE_CARD = 1     // the card game of this client
    };

    // Builds a game's table layer for a desk (the callers pass the player's desk and true).
    using GameCreator = std::function<std::shared_ptr<engine::Node>(std::uint32_t deskNo, bool flag)>;
    // Builds a game-specific room screen under `parent`.
    using RoomCreator = std::function<std::shared_ptr<engine::Node>(engine::Node* parent)>;

    struct ItemCreator
    {
        std::uint8_t priority = kInvalidPriority; // listing position, 0 first
        GAMETYPE type = GAMETYPE_INVALID;
        std::uint32_t nameId = 0;
        std::uint32_t kindId = 0; // 0 until the platform's name list supplies it
        GameCreator gameCreator;
        RoomCreator roomCreator;
    };

    static constexpr std::uint8_t kInvalidPriority = 255;
    static constexpr std::size_t kMaxGames = 255;
    // The name of the table layer and of its scene.
    static constexpr const char* kGameTableName = "GameTableUI";

    static QMGameCreator* getInstance();
    static void destroyInstance();

    QMGameCreator(const QMGameCreator&) = delete;
    QMGameCreator& operator=(const QMGameCreator&) = delete;

    // Registers a game with the next priority (an id already registered keeps its first entry) and makes it the
    // current game. False when the registry is full (nothing changes then).
    bool addGame(std::uint32_t nameId, GAMETYPE type, GameCreator gameCreator, RoomCreator roomCreator = {});
    int getRegistGameCount() const { return static_cast<int>(games_.size()); }

    // Stores the kind id in the registered game; nothing for an unregistered id.
    void setGameKindId(std::uint32_t nameId, std::uint32_t kindId);

    // Makes the game current; an unregistered id leaves no current game.
    void setCurrentGame(std::uint32_t nameId);
    // The current game's name id (0 when none), kind id (0xFFFFFFFF, "-1", when none) and type (0 when none).
    std::uint32_t getCurrentGameNameID() const;
    std::uint32_t getCurrentGameKindID() const;
    GAMETYPE getCurrentGameType() const;

    // The game's priority, or 255 when it is not registered.
    std::uint8_t validGame(std::uint32_t nameId) const;
    std::uint8_t getGamePriority(std::uint32_t nameId) const { return validGame(nameId); }

    // The installed games among the game names the platform offers (QMGamesInfoModule), in priority order. The
    // pointers point into the game tables and are valid until they are cleared (the next platform connect).
    std::vector<tagComNameInfo*> getValidGames();
    // The same into `out`; true when it is not empty.
    bool getValidGames(std::vector<tagComNameInfo*>& out);

    // (These two are in velmora_platform_scene.)
    // Opens the table of a game: builds its table layer for the desk, names it "GameTableUI", puts it in a new
    // scene of the same name and replaces the running scene with it. False (and no scene changes) when the game
    // is not registered, its entry has name id 0 or type 0, it has no game creator, or the creator built nothing.
    bool startGameClient(std::uint32_t nameId, std::uint32_t deskNo, bool flag);
    // Builds the game's own room screen under `parent`. False when the game is not registered, has no room
    // creator, or the creator built nothing.
    bool startGameRoom(std::uint32_t nameId, engine::Node* parent);

    const ItemCreator* findGame(std::uint32_t nameId) const;

private:
    QMGameCreator() = default;
    ~QMGameCreator() = default;

    std::map<std::uint32_t, ItemCreator> games_;
    const ItemCreator* current_ = nullptr;
    std::uint8_t priorityCounter_ = kInvalidPriority; // the next game gets counter + 1
    std::vector<tagComNameInfo*> validGames_;
};

} // namespace QM
