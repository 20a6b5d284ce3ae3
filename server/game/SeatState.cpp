/*
 * Answers questions about a seat by scanning its groups afresh on each call, so no cached count
 * can drift when a group changes. WinEvaluator uses the counts and lookups to choose how a card
 * may be read.
 */
#include "server/game/SeatState.h"

namespace velmora::server::game {

int SeatState::level() const
{
    int n = 0;
    for (const Group& g : groups) {
        n += g.countsAsLevel() ? 1 : 0;
    }
    return n;
}

int SeatState::quads() const
{
    int n = 0;
    for (const Group& g : groups) {
        n += g.isQuad() ? 1 : 0;
    }
    return n;
}

int SeatState::kanOrSaoOf(Card c) const
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].isKanOrSao() && groups[i].card == c) {
            // The index is a position in groups, valid only until that vector is reordered or
            // shortened.
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SeatState::pengOf(Card c) const
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].type == OperateType::Peng && groups[i].card == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SeatState::groupCards() const
{
    int n = 0;
    for (const Group& g : groups) {
        n += g.count;
    }
    return n;
}

} // namespace velmora::server::game
