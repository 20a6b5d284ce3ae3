/*
 * Checks which sound file each game sound plays, and that the effect and music switches are
 * obeyed. The fixture puts a headless backend under the audio player, so nothing is heard and the
 * file paths are recorded instead. Calls go through GameAudio to the shared audio engine and end
 * in the recorder, which the tests read back. Voice type and switches live in that shared engine,
 * so the fixture sets them anew before each test.
 */
#include "games/quillmar/ui/GameAudio.h"

#include "common/audio/QMAudioEngine.h"
#include "engine/AudioHeadless.h"
#include "engine/AudioPlayer.h"
#include "tests/support/SettingsEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Quillmar::GameAudio;

class GameAudioTest : public velmora::test::SettingsEnvironment
{
protected:
    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        // The engine is a singleton; dropping it here makes getInstance below build a new one,
        // without the voice type or switches of an earlier test.
        QM::QMAudioEngine::destroyInstance();
        recorder = &engine::AudioPlayer::shared().useHeadlessBackend();
        audio = QM::QMAudioEngine::getInstance();
        // The tests change these settings, so each starts from known values: both switches on and
        // voice type 0.
        audio->setSwitchOfEffect(true);
        audio->setSwitchOfMusic(true);
        audio->setVoiceType(0);
    }
    // Undoes SetUp in reverse order, so the engine is gone before the settings environment is torn
    // down.
    void TearDown() override
    {
        QM::QMAudioEngine::destroyInstance();
        engine::AudioPlayer::shared().useHeadlessBackend();
        velmora::test::SettingsEnvironment::TearDown();
    }

    // The one effect `play` played (empty when none, "<n effects>" when several).
    std::string played(const std::function<void()>& play)
    {
        // Clearing first means that only effects from this call are counted, so one test can call
        // the helper many times.
        recorder->clear();
        play();
        const auto effects = recorder->effectsPlayed();
        if (effects.size() == 1) {
            return effects[0];
        }
        return effects.empty() ? std::string() : "<" + std::to_string(effects.size()) + " effects>";
    }

    // Both pointers are borrowed and set anew by each SetUp; audio must not be used after TearDown
    // has destroyed the engine.
    engine::HeadlessAudioBackend* recorder = nullptr;
    QM::QMAudioEngine* audio = nullptr;
};

TEST_F(GameAudioTest, SpokenSoundsFollowTheSpeakerAndTheVoiceType)
{
    struct Case
    {
        const char* what;
        // The argument tells whether the speaker is a boy. playOutCard also needs a card byte, so
        // its cases wrap it in a lambda with the card fixed.
        std::function<void(bool)> play;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"chi", GameAudio::playEat, "chi.mp3"},
        {"chi luo", GameAudio::playChiLuo, "chiluo.mp3"},
        {"peng", GameAudio::playPeng, "peng.mp3"},
        {"peng san da", GameAudio::playPengSanDa, "pengsanda.mp3"},
        {"peng si qing", GameAudio::playPengSiQing, "pengsiqing.mp3"},
        {"sao", GameAudio::playWei, "sao.mp3"},
        {"sao san da", GameAudio::playWeiSanDa, "saosanda.mp3"},
        {"sao si qing", GameAudio::playWeiSiQing, "saosiqing.mp3"},
        {"pao", GameAudio::playPao, "pao.mp3"},
        {"ti long", GameAudio::playTi, "tilong.mp3"},
        {"bao jing", GameAudio::playBaoJing, "baojing.mp3"},
        {"the small ten", [](bool boy) { GameAudio::playOutCard(0x0A, boy); }, "0x0a.mp3"},
        {"the big ten", [](bool boy) { GameAudio::playOutCard(0x1A, boy); }, "0x1a.mp3"},
        {"the small one", [](bool boy) { GameAudio::playOutCard(0x01, boy); }, "0x01.mp3"},
    };
    // The speaker picks the Boy or Girl folder and the voice type the one below it. Type 0 gives
    // PTH, and both 1 and the unusual 7 give YXH.
    struct Speaker
    {
        bool boy;
        int voice;
        const char* folder;
    } speakers[] = {{true, 0, "Boy/PTH/"},
                    {false, 0, "Girl/PTH/"},
                    {true, 1, "Boy/YXH/"},
                    {false, 1, "Girl/YXH/"},
                    {false, 7, "Girl/YXH/"}};
    // Each of the 14 sounds is tried with each of the 5 speakers, 70 paths in all, so a sound that
    // ignored either setting would fail.
    for (const Speaker& s : speakers) {
        audio->setVoiceType(s.voice);
        for (const Case& c : cases) {
            EXPECT_EQ(played([&] { c.play(s.boy); }), std::string("Quillmar/Audio/") + s.folder + c.file)
                << c.what << ", voice type " << s.voice;
        }
    }
    // A byte that is no card has no voice.
    EXPECT_EQ(played([] { GameAudio::playOutCard(0x00, true); }), "");
    // 0x0B is one past the small ten, 0x0A, so it checks the upper edge of the small cards.
    EXPECT_EQ(played([] { GameAudio::playOutCard(0x0B, true); }), "");
}

// The type is compared as a whole, not bit by bit: 0x0010 alone plays penghu.mp3, but 0x0011,
// which contains that bit, falls back to hupai.mp3. Values without a voice of their own, even -1,
// do the same.
TEST_F(GameAudioTest, HuVoicesByTheWholeHuType)
{
    struct Case
    {
        std::int32_t huType;
        const char* file;
    } cases[] = {{0x0002, "tianhu.mp3"}, {0x0004, "dihu.mp3"},       {0x0010, "penghu.mp3"}, {0x0020, "saohu.mp3"},
                 {0x0400, "paohu.mp3"},  {0x2000, "shuanglong.mp3"}, {0x0001, "hupai.mp3"},  {0x0040, "hupai.mp3"},
                 {0x1000, "hupai.mp3"},  {0x0011, "hupai.mp3"},      {0x10000, "hupai.mp3"}, {-1, "hupai.mp3"}};
    audio->setVoiceType(1);
    for (const Case& c : cases) {
        EXPECT_EQ(played([&] { GameAudio::playHuPai(c.huType, false); }),
                  std::string("Quillmar/Audio/Girl/YXH/") + c.file)
            << std::hex << c.huType;
    }
}

TEST_F(GameAudioTest, EffectsAndMusicFollowTheSwitches)
{
    struct Case
    {
        std::function<void()> play;
        const char* file;
    } cases[] = {{GameAudio::playGameButton, "button_click.mp3"}, {GameAudio::playSendCard, "takecard.mp3"},
                 {GameAudio::playTakeCard, "runcard.mp3"},        {GameAudio::playCoinFly, "chips_to_table.mp3"},
                 {GameAudio::playGameWarn, "warn.mp3"},           {GameAudio::playGameWin, "win.mp3"},
                 {GameAudio::playGameLost, "loss.mp3"},           {GameAudio::playGameDraw, "huangzhuang.mp3"}};
    // These sounds are not spoken, so their files lie directly under Audio and no speaker or voice
    // type enters the path.
    for (const Case& c : cases) {
        EXPECT_EQ(played(c.play), std::string("Quillmar/Audio/") + c.file);
    }
    // The logic's sounds reach the same table.
    Quillmar::GameTableAudio forLogic;
    // The Boy/PTH folder follows from the argument true and from voice type 0, which SetUp chose.
    EXPECT_EQ(played([&] { forLogic.playPengSanDa(true); }), "Quillmar/Audio/Boy/PTH/pengsanda.mp3");
    EXPECT_EQ(played([&] { forLogic.playTakeCard(); }), "Quillmar/Audio/runcard.mp3");

    // The effect switch off: nothing is played.
    audio->setSwitchOfEffect(false);
    // The same cases that played a file above must now leave the recorder empty, so the silence is
    // due to the switch alone.
    for (const Case& c : cases) {
        EXPECT_EQ(played(c.play), "");
    }
    EXPECT_EQ(played([] { GameAudio::playPeng(true); }), "");

    // The music loops quietly; with the music switch off it is paused at once.
    recorder->clear();
    GameAudio::playBackground();
    ASSERT_EQ(recorder->musicPlayed(), std::vector<std::string>{GameAudio::kBackground});
    EXPECT_FALSE(recorder->musicPaused());
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.1f);
    // Stopping first makes the next playBackground start the music again while the switch is off,
    // which is the case being checked.
    GameAudio::stopBackground();
    audio->setSwitchOfMusic(false);
    GameAudio::playBackground();
    EXPECT_TRUE(recorder->musicPaused());
}

} // namespace
