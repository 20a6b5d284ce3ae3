#pragma once
// A table's sequence of rounds: the first banker drawn at random, the banker rule between rounds (the winner deals
// next; a banker who wins keeps the bank; after a drawn hand the banker deals again and its win streak ends), and for
// a private room the fixed number of rounds and the final tally.
//
// Thread safety: distinct objects: safe; shared objects: unsafe (one table, one thread).

#include "server/game/Random.h"
#include "server/game/Round.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::server::game {

struct MatchOptions
{
    GameOptions game;
    // Rounds of a private room (8 or 16 by the room's option); 0 = an ordinary room, rounds go on without a tally.
    int rounds = 0;
};

// The final tally of a private room (the client's CMD_S_RoomFinish).
struct RoomTally
{
    std::array<std::uint8_t, kSeatCount> huCount{};     // rounds won
    std::array<std::uint8_t, kSeatCount> bankerCount{}; // rounds played as banker
    std::array<std::uint8_t, kSeatCount> paoCount{};    // winning cards given away from the hand (点炮)
    Scores totalScore{};
};

class Match
{
public:
    Match(const MatchOptions& options, std::uint64_t seed);

    // Starts the next round with a deal shuffled from the match's generator, or with the given deal. Returns the
    // round's first events; nothing when a round is running or the private room is finished.
    std::vector<Event> startRound();
    std::vector<Event> startRound(const DealSpec& deal);

    // Forwards a seat's move to the running round and books its end.
    ApplyResult apply(Seat seat, const Action& action);

    bool roundRunning() const { return round_.has_value() && !round_->over(); }
    bool finished() const { return options_.rounds > 0 && played_ >= options_.rounds; }
    int roundsPlayed() const { return played_; }
    int roundsTotal() const { return options_.rounds; }
    // The running round, or the one that ended last (nothing before the first).
    const Round* round() const { return round_ ? &*round_ : nullptr; }
    const RoomTally& tally() const { return tally_; }
    const std::optional<RoundResult>& lastResult() const { return last_; }

    // The banker of the running round, or of the next one between rounds.
    Seat banker() const { return banker_; }
    int bankerWinStreak() const { return streak_; }

    // The station record for a seat that (re)enters: 0 before the first round, the round's record while it runs,
    // 22 between rounds (the last round's result as the totals).
    StationView station(Seat seat) const;

private:
    void book(const RoundResult& r);

    MatchOptions options_;
    Random rng_;
    std::optional<Round> round_;
    std::optional<RoundResult> last_;
    Seat banker_;
    int streak_ = 0;             // the banker's consecutive wins as banker
    std::uint8_t bankerRun_ = 0; // rounds in a row the banker has dealt, the running one included
    bool keepBanker_ = false;
    int played_ = 0;
    RoomTally tally_;
};

} // namespace velmora::server::game
