#pragma once
// BotStrategy: how velmora-bot plays — simple, deterministic, and only with what the client itself knows (its own
// hand in columns, the current card, the offers and chi lists the table logic works out with the card rules).
//
//   an offer    hu when hu is offered; otherwise peng when peng is offered; otherwise chi when chi is offered and
//               the card rules find a way to make it; otherwise pass
//   a chi list  the row (chi option or bi combination) whose hand cards are worth least to keep
//   a play      the hand card worth least to keep
//   questions   decline he-pai (the table logic does it for the banker) and fan-pai; declare bao-jing
//
// The worth of a hand card counts what it may still become: a pair (a later peng or sao, or the winning pair), a
// triple, a mixed triple with the other form, a run with its neighbours in the same form, 二七十 and 一五十. Ties go to
// the lowest card byte, so the same hand always gives the same play.
//
// Thread safety: pure functions.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/HandCardData.h"

#include <cstdint>

namespace velmora::bot {

class BotStrategy
{
public:
    enum class Answer
    {
        Hu,
        Peng,
        Chi,
        Pass
    };

    // What to answer an offer (the flags the server sent).
    static Answer answerOffer(bool canChi, bool canPeng, bool canHu);

    // The worth of keeping `card` in `hand` (higher: keep longer). A card the hand does not hold is worth what it
    // would be worth there.
    static int keepValue(const Quillmar::HandCardData& hand, std::uint8_t card);

    // The card to play: the real card of the hand with the lowest keep value, ties to the lowest byte; 0 for a hand
    // without a real card.
    static std::uint8_t chooseCardToPlay(const Quillmar::HandCardData& hand);

    // The row to choose among `count` rows of three card bytes (bytes that are no real card are skipped): the lowest
    // sum of keep values, ties to the first row; -1 when count is not 1..10.
    static int chooseRow(const Quillmar::HandCardData& hand, const std::uint8_t (*rows)[3], int count);
};

} // namespace velmora::bot
