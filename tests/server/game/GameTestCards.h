#pragma once
// Card notation for the game engine's tests: "s1".."s10" are the small cards 一..十, "B1".."B10" the big cards
// 壹..拾 (the notation of the game's rules), e.g. cards("s1 s2 B3").

#include "server/game/CardSet.h"
#include "server/game/GameConstants.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::server::game::test {

inline Card card(const std::string& name)
{
    const bool big = name.at(0) == 'B';
    const int value = std::atoi(name.c_str() + 1);
    return static_cast<Card>((big ? kBigBit : 0) | value);
}

inline std::vector<Card> cards(const std::string& text)
{
    std::vector<Card> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // "s9x3" repeats a card.
        const std::size_t x = word.find('x');
        const int n = x == std::string::npos ? 1 : std::atoi(word.c_str() + x + 1);
        const Card c = card(word.substr(0, x));
        for (int i = 0; i < n; ++i) {
            out.push_back(c);
        }
    }
    return out;
}

inline CardSet hand(const std::string& text)
{
    return CardSet(cards(text));
}

// Names a parameterised test after its case's `name` field.
struct CaseName
{
    template <typename Info>
    std::string operator()(const Info& i) const
    {
        return i.param.name;
    }
};

inline std::string name(Card c)
{
    return (isBigCard(c) ? "B" : "s") + std::to_string(cardValue(c));
}

} // namespace velmora::server::game::test
