#pragma once
// GameAudio: the card game's table of sounds. Each operation plays one file through QMAudioEngine, which applies the
// player's music and effect switches; effects play once with pitch 1, pan 0 and gain 1.
//
// Files lie under "Quillmar/Audio/". Spoken sounds (operations, cards, hu types) are recorded per speaker:
// "Quillmar/Audio/" + ("Boy/" | "Girl/") + ("PTH/" for voice type 0 | "YXH/" for any other) + file name, the gender
// from the seat's user and the voice type from the player's setting held by QMAudioEngine.
//
// GameTableAudio hands these operations to the table logic (IGameTableAudio) for the sounds only it can time.
//
// Thread safety: UI thread only.

#include "games/quillmar/IGameTableAudio.h"

#include <cstdint>
#include <string>

namespace Quillmar {

class GameAudio
{
public:
    static constexpr const char* kFolder = "Quillmar/Audio/";
    static constexpr const char* kBackground = "Quillmar/Audio/background.mp3";
    static constexpr float kBackgroundVolume = 0.1f;

    // The full name of a spoken sound.
    static std::string getEffectResName(const std::string& fileName, bool boy);
    // The file of a hu voice, by the whole hu type.
    static const char* getHuPaiFile(std::int32_t huType);

    static void playBackground();
    static void stopBackground();

    static void playGameButton();
    static void playSendCard();
    static void playTakeCard();
    static void playCoinFly();
    static void playGameWarn();
    static void playGameWin();
    static void playGameLost();
    static void playGameDraw();

    static void playEat(bool boy);
    static void playChiLuo(bool boy);
    static void playPeng(bool boy);
    static void playPengSanDa(bool boy);
    static void playPengSiQing(bool boy);
    static void playWei(bool boy);
    static void playWeiSanDa(bool boy);
    static void playWeiSiQing(bool boy);
    static void playPao(bool boy);
    static void playTi(bool boy);
    static void playBaoJing(bool boy);
    static void playOutCard(std::uint8_t card, bool boy);
    static void playHuPai(std::int32_t huType, bool boy);

private:
    static void effect(const std::string& fileName);
    static void spoken(const std::string& fileName, bool boy);
};

// The logic's sounds, played through GameAudio.
class GameTableAudio final : public IGameTableAudio
{
public:
    void playTakeCard() override { GameAudio::playTakeCard(); }
    void playGameWarn() override { GameAudio::playGameWarn(); }
    void playEat(bool boy) override { GameAudio::playEat(boy); }
    void playChiLuo(bool boy) override { GameAudio::playChiLuo(boy); }
    void playPeng(bool boy) override { GameAudio::playPeng(boy); }
    void playPengSanDa(bool boy) override { GameAudio::playPengSanDa(boy); }
    void playPengSiQing(bool boy) override { GameAudio::playPengSiQing(boy); }
    void playWei(bool boy) override { GameAudio::playWei(boy); }
    void playWeiSanDa(bool boy) override { GameAudio::playWeiSanDa(boy); }
    void playWeiSiQing(bool boy) override { GameAudio::playWeiSiQing(boy); }
    void playPao(bool boy) override { GameAudio::playPao(boy); }
    void playTi(bool boy) override { GameAudio::playTi(boy); }
    void playBaoJing(bool boy) override { GameAudio::playBaoJing(boy); }
    void playOutCard(std::uint8_t card, bool boy) override { GameAudio::playOutCard(card, boy); }
};

} // namespace Quillmar
