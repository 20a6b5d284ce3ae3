#pragma once
// GameWire: the card game between the rules engine and the wire. Engine events become the client's records
// (games/quillmar/GameMessage.h), a seat's station view becomes the station record of main 150 / assistant 2
// (GameStation.h), and a client's game message under main 180 becomes an engine action.
//
// The engine keeps its own copy of the card game's constants (server/game/GameConstants.h); the values are the
// client's, so the translation is 1:1, and tests/server compare the two sets.
//
// Thread safety: stateless functions.

#include "server/game/GameAction.h"
#include "server/game/GameEvent.h"
#include "server/game/Match.h"
#include "server/game/StationView.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::server {

struct WireMessage
{
    std::uint32_t assistantId = 0;
    std::vector<std::uint8_t> body;
};

// Why a client's game message is not an action.
enum class MoveRefusal
{
    None,
    UnknownMessage, // not one of 52, 53, 60, 63, 65
    WrongSize,      // not the record's size
    WrongSeat,      // names another seat than the sender's
    BadValue,       // a flag that is not 0 or 1, an operation type that is no answer, a chi count out of range
};

struct DecodedMove
{
    MoveRefusal refusal = MoveRefusal::None;
    game::Action action;
};

class GameWire
{
public:
    // The message of one engine event (assistant id under main 180 and body).
    static WireMessage encode(const game::Event& event);

    // The station record for one seat: 34 bytes for stations 0 and 22, 108 for 20, 540 for 21. Discard rows longer
    // than the record's 20 are cut to their last 20 cards; a seat's groups past the record's 7 are not carried.
    static std::vector<std::uint8_t> station(const game::StationView& view);
    // The game info record (150/1): {0, station byte, 0}.
    static std::vector<std::uint8_t> gameInfo(game::GameStation station);

    // A client's message under main 180 (assistant 52, 53, 60, 63 or 65) from the player at `seat`.
    static DecodedMove decode(std::uint32_t assistantId, const std::uint8_t* body, std::size_t size, game::Seat seat);

    // The final tally of a private room (121/7, CMD_S_RoomFinish).
    static std::vector<std::uint8_t> roomFinish(const game::RoomTally& tally);
};

} // namespace velmora::server
