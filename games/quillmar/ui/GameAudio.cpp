/*
 * Turns game events into sound file paths and hands them to the shared audio engine. Plain effects
 * go through effect() and lie directly in the sound folder; voice lines go through spoken(), whose
 * path also depends on the speaker's gender and the engine's voice type. The event methods mostly
 * just choose a file name and one of these two ways. Background music is controlled on the engine
 * directly.
 */
#include "games/quillmar/ui/GameAudio.h"

#include "common/audio/QMAudioEngine.h"
#include "games/quillmar/CardDefine.h"

#include <cstdio>

namespace Quillmar {

// For a boy and voice type 0, peng.mp3 becomes Boy/PTH/peng.mp3 under kFolder. A spoken file name
// is thus looked up in one of four subfolders, and a new recording is needed in each of them.
std::string GameAudio::getEffectResName(const std::string& fileName, bool boy)
{
    std::string path = kFolder;
    path += boy ? "Boy/" : "Girl/";
    // The voice type is read for every line, so a change takes effect from the next one spoken.
    // Any value other than 0 selects YXH/.
    path += QM::QMAudioEngine::getInstance()->getVoiceType() == 0 ? "PTH/" : "YXH/";
    path += fileName;
    return path;
}

// Returns a string literal, so the pointer stays valid and is never null; a type without its own
// case gets the general hupai.mp3.
const char* GameAudio::getHuPaiFile(std::int32_t huType)
{
    switch (huType) {
    case HU_TIAN:
        return "tianhu.mp3";
    case HU_DI:
        return "dihu.mp3";
    case HU_PENG:
        return "penghu.mp3";
    case HU_WEI:
        return "saohu.mp3";
    case HU_PAO:
        return "paohu.mp3";
    case HU_SHUANG_LONG:
        return "shuanglong.mp3";
    default:
        return "hupai.mp3";
    }
}

void GameAudio::effect(const std::string& fileName)
{
    const std::string path = kFolder + fileName;
    QM::QMAudioEngine::getInstance()->playEffect(path.c_str(), false, 1.0f, 0.0f, 1.0f);
}

void GameAudio::spoken(const std::string& fileName, bool boy)
{
    const std::string path = getEffectResName(fileName, boy);
    QM::QMAudioEngine::getInstance()->playEffect(path.c_str(), false, 1.0f, 0.0f, 1.0f);
}

void GameAudio::playBackground()
{
    QM::QMAudioEngine* audio = QM::QMAudioEngine::getInstance();
    // The volume is set before the start, so the music does not begin at an earlier level.
    audio->setBackgroundMusicVolume(kBackgroundVolume);
    audio->playBackgroundMusic(kBackground, true);
}

void GameAudio::stopBackground()
{
    QM::QMAudioEngine::getInstance()->stopBackgroundMusic();
}

void GameAudio::playGameButton()
{
    effect("button_click.mp3");
}

void GameAudio::playSendCard()
{
    effect("takecard.mp3");
}

void GameAudio::playTakeCard()
{
    effect("runcard.mp3");
}

void GameAudio::playCoinFly()
{
    effect("chips_to_table.mp3");
}

void GameAudio::playGameWarn()
{
    effect("warn.mp3");
}

void GameAudio::playGameWin()
{
    effect("win.mp3");
}

void GameAudio::playGameLost()
{
    effect("loss.mp3");
}

void GameAudio::playGameDraw()
{
    effect("huangzhuang.mp3");
}

void GameAudio::playEat(bool boy)
{
    spoken("chi.mp3", boy);
}

void GameAudio::playChiLuo(bool boy)
{
    spoken("chiluo.mp3", boy);
}

void GameAudio::playPeng(bool boy)
{
    spoken("peng.mp3", boy);
}

void GameAudio::playPengSanDa(bool boy)
{
    spoken("pengsanda.mp3", boy);
}

void GameAudio::playPengSiQing(bool boy)
{
    spoken("pengsiqing.mp3", boy);
}

// The wei recordings are filed under sao, as is the one for HU_WEI in getHuPaiFile.
void GameAudio::playWei(bool boy)
{
    spoken("sao.mp3", boy);
}

void GameAudio::playWeiSanDa(bool boy)
{
    spoken("saosanda.mp3", boy);
}

void GameAudio::playWeiSiQing(bool boy)
{
    spoken("saosiqing.mp3", boy);
}

void GameAudio::playPao(bool boy)
{
    spoken("pao.mp3", boy);
}

void GameAudio::playTi(bool boy)
{
    spoken("tilong.mp3", boy);
}

void GameAudio::playBaoJing(bool boy)
{
    spoken("baojing.mp3", boy);
}

void GameAudio::playOutCard(std::uint8_t card, bool boy)
{
    // Bytes that are not real cards, such as the 0 of a face-down card, have no spoken name and
    // stay silent.
    if (!IsRealCard(card)) {
        return;
    }
    char name[16];
    // The byte 10 gives 0x0a.mp3. Two hex digits hold any byte, so the name is 8 characters and a
    // terminator, which fits the 16 bytes.
    std::snprintf(name, sizeof name, "0x%02x.mp3", card);
    spoken(name, boy);
}

void GameAudio::playHuPai(std::int32_t huType, bool boy)
{
    // Any huType is accepted, because getHuPaiFile has a fallback.
    spoken(getHuPaiFile(huType), boy);
}

} // namespace Quillmar
