#pragma once
// IGameTableAudio: the sounds the table logic plays at the moments of the game it alone knows (a card turned up, a
// group made with its level, a bao-jing declared). The table screen hands the logic an implementation that plays
// them through the card game's sound table; bots and tests give none (nothing is played) or a recording one. The
// logic itself links no audio.
//
// boy: the speaker's gender flag (the seat's user, QMGameLogicBase::getUserIsBoy), which selects the recording.
//
// Thread safety: UI thread only.

#include <cstdint>

namespace Quillmar {

class IGameTableAudio
{
public:
    virtual void playTakeCard() {}                   // a card is turned up from the wall
    virtual void playGameWarn() {}                   // a seat declares bao-jing (before its voice)
    virtual void playEat(bool boy) { (void)boy; }    // a chi of one combination
    virtual void playChiLuo(bool boy) { (void)boy; } // a chi of several combinations (吃落)
    virtual void playPeng(bool boy) { (void)boy; }   // a peng of level 2 or less
    virtual void playPengSanDa(bool boy) { (void)boy; }
    virtual void playPengSiQing(bool boy) { (void)boy; }
    virtual void playWei(bool boy) { (void)boy; } // a new sao of level 2 or less
    virtual void playWeiSanDa(bool boy) { (void)boy; }
    virtual void playWeiSiQing(bool boy) { (void)boy; }
    virtual void playPao(bool boy) { (void)boy; }     // a group becomes a pao (跑)
    virtual void playTi(bool boy) { (void)boy; }      // a group becomes a ti long (提)
    virtual void playBaoJing(bool boy) { (void)boy; } // a seat declares bao-jing
    // A real card played, or turned up face up: its spoken name.
    virtual void playOutCard(std::uint8_t card, bool boy)
    {
        (void)card;
        (void)boy;
    }

protected:
    IGameTableAudio() = default;
    IGameTableAudio(const IGameTableAudio&) = default;
    IGameTableAudio& operator=(const IGameTableAudio&) = default;
    ~IGameTableAudio() = default;
};

} // namespace Quillmar
