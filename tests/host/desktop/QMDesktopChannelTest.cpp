/*
 * Exercises the desktop implementation of the platform channel: installation id, login, sharing,
 * payment, voice clips, photos, package installs and the settings behind them. Requests enter
 * through the Operator singleton and are answered by the channel installed in the Market
 * singleton. Answers reach the caller's callback on a later frame, so the cases run frame() before
 * they check one. Market and the frame loop are shared by the process, which is why the fixture
 * clears them around each case and gives the channel a temporary folder of its own. The Base64,
 * WAV and picture helpers are static and are tested without an installed channel.
 */
#include "host/desktop/QMDesktopChannel.h"

#include "common/bridge/Market.h"
#include "common/bridge/Operator.h"
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

using QM::Market;
using QM::Operator;
using QM::QMDesktopChannel;

// A microphone that "records" a fixed clip and a loudspeaker that remembers what it played and finishes when the
// test says so.
class FakeVoice final : public QM::IVoiceDevice
{
public:
    // Both ends of the 16-bit range are included, so a sign or clamping error on the way through
    // the stored file would change the clip.
    std::vector<std::int16_t> clip = {1, -2, 300, -32768, 32767};
    std::vector<std::vector<std::int16_t>> played;
    // The completion callbacks are kept and not run, so a clip counts as still playing until the
    // test calls its entry.
    std::vector<std::function<void()>> playing;
    bool microphone = true;
    int captures = 0;

    int sampleRate() const override { return 16000; }
    bool startCapture() override
    {
        ++captures;
        return microphone;
    }
    // The clip is returned even after a failed start. A channel that ignored the failure would
    // therefore store a file, and the case without a microphone would notice it.
    std::vector<std::int16_t> stopCapture() override { return clip; }
    bool play(std::vector<std::int16_t> samples, std::function<void()> done) override
    {
        played.push_back(std::move(samples));
        playing.push_back(std::move(done));
        return true;
    }
};

class DesktopChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the manual clock, frames run only when a test asks for one, so a check can be
        // placed before and after an answer arrives.
        engine::FrameLoop::shared().useManualClock();
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velmora-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        Market::sharedMarket()->clearPending();
    }
    void TearDown() override
    {
        engine::FrameLoop::shared().runFrame(); // nothing posted may outlive the case
        Market::sharedMarket()->clearPending();
        // The channel is let go before its data folder is removed.
        Market::sharedMarket()->setChannel(nullptr);
        std::filesystem::remove_all(folder);
    }

    std::shared_ptr<QMDesktopChannel> install(QMDesktopChannel::Options options)
    {
        // A case that names no folder gets the fixture's temporary one, so nothing is written to a
        // real installation's data.
        if (options.dataFolder.empty()) {
            options.dataFolder = folder;
        }
        auto channel = std::make_shared<QMDesktopChannel>(std::move(options));
        // Market and the caller share ownership, so a test can still query the channel it
        // installed.
        Market::sharedMarket()->setChannel(channel);
        return channel;
    }

    QM::CALLBACK_PRAGMA recordInto(std::vector<std::string>& into)
    {
        // Only a reference is captured, so the vector has to live until the answer has been
        // delivered.
        return [&into](const std::string& data) { into.push_back(data); };
    }

    static void frame() { engine::FrameLoop::shared().runFrame(); }

    std::string folder;
    Operator& op = *Operator::sharedOperator();
};

TEST_F(DesktopChannelTest, SerialNumberIsStableForOneInstallationAndDiffersBetweenInstallations)
{
    auto first = install({});
    const std::string serial = op.requestChannel("sysmodule", "GetSerialNumber", "");
    EXPECT_EQ(serial.size(), 32u);
    EXPECT_EQ(serial.find_first_not_of("0123456789abcdef"), std::string::npos);

    QMDesktopChannel::Options same;
    same.dataFolder = folder;
    // A second channel object on the same folder has to find the id there, which shows that it is
    // stored and not made anew for each object.
    EXPECT_EQ(QMDesktopChannel(same).installationId(), serial);

    // This folder lies outside the fixture's own, so the test removes it itself at the end.
    char other[] = "/tmp/velmora-desktop-XXXXXX";
    ASSERT_NE(::mkdtemp(other), nullptr);
    QMDesktopChannel::Options elsewhere;
    elsewhere.dataFolder = other;
    EXPECT_NE(QMDesktopChannel(elsewhere).installationId(), serial);
    std::filesystem::remove_all(other);
}

TEST_F(DesktopChannelTest, DamagedInstallationIdIsReplacedByAValidOne)
{
    // The text has neither the length nor the characters of a valid id, so the channel must not
    // hand it on.
    std::ofstream(folder + "/installation-id") << "../../etc/passwd\n";
    QMDesktopChannel::Options options;
    options.dataFolder = folder;
    const std::string id = QMDesktopChannel(options).installationId();
    EXPECT_EQ(id.size(), 32u);
    // Getting the same id from another object shows that the replacement was written back to the
    // file and not just returned.
    EXPECT_EQ(QMDesktopChannel(options).installationId(), id);
}

TEST_F(DesktopChannelTest, VersionIsTheBuildsVersion)
{
    install({});
    // The expected text is a macro set by the build, so a new version needs no change here.
    EXPECT_EQ(op.requestChannel("sysmodule", "getversion", ""), VELMORA_TEST_VERSION);
}

// The test code configured, and what the login's callback gets: the code, or the empty text (a failed login) when
// none is configured.
struct LoginCase
{
    const char* name;
    const char* loginCode;
    const char* expected;
};

class DesktopLoginTest : public DesktopChannelTest, public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(DesktopLoginTest, LoginAnswersOnALaterFrameWithTheTestCodeOrFailsWithoutOne)
{
    QMDesktopChannel::Options options;
    // An empty code stands for a login that fails. The callback still runs, with empty text, so
    // the caller is not left waiting.
    options.loginCode = GetParam().loginCode;
    install(options);
    std::vector<std::string> got;
    op.login("weixin", recordInto(got));
    EXPECT_TRUE(got.empty()); // never inside the call
    frame();
    EXPECT_EQ(got, std::vector<std::string>{GetParam().expected});
}

// The last argument names each case after its name field, so a failure shows TestCode or NoCode
// and not an index.
INSTANTIATE_TEST_SUITE_P(Codes, DesktopLoginTest,
                         ::testing::Values(LoginCase{"TestCode", "code-42", "code-42"}, LoginCase{"NoCode", "", ""}),
                         [](const ::testing::TestParamInfo<LoginCase>& i) { return std::string(i.param.name); });

// The outcome reaches the callback as text: "1" for a share that succeeded and "0" for one that
// failed.
struct ShareCase
{
    bool succeeds;
    const char* expected;
};

class DesktopShareTest : public DesktopChannelTest, public ::testing::WithParamInterface<ShareCase>
{};

TEST_P(DesktopShareTest, ShareAnswersTheConfiguredOutcome)
{
    QMDesktopChannel::Options options;
    options.shareSucceeds = GetParam().succeeds;
    install(options);
    std::vector<std::string> got;
    op.Shared("weixin", "testshared", recordInto(got));
    frame();
    EXPECT_EQ(got, std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DesktopShareTest, ::testing::Values(ShareCase{true, "1"}, ShareCase{false, "0"}));

// An empty expected list means that the callback is not called at all, which differs from a list
// holding one empty text.
struct PayCase
{
    QMDesktopChannel::PayOutcome outcome;
    std::vector<std::string> expected;
};

class DesktopPayTest : public DesktopChannelTest, public ::testing::WithParamInterface<PayCase>
{};

TEST_P(DesktopPayTest, PaymentAnswersTheConfiguredResult)
{
    QMDesktopChannel::Options options;
    options.payOutcome = GetParam().outcome;
    install(options);
    std::vector<std::string> got;
    op.pay("gold_6", "{\"identifier\":\"gold_6\"}", recordInto(got));
    // Two frames are run so that a second answer, or a late one in the case that expects none,
    // would also be recorded.
    frame();
    frame();
    EXPECT_EQ(got, GetParam().expected);
    // The callback is filed under the product identifier. An answered payment removes it, while
    // one without an answer leaves it waiting.
    EXPECT_EQ(Market::sharedMarket()->hasCallback("gold_6"), GetParam().expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DesktopPayTest,
                         ::testing::Values(PayCase{QMDesktopChannel::PayOutcome::Paid, {"{\"status\":1}"}},
                                           PayCase{QMDesktopChannel::PayOutcome::Failed, {"{\"status\":0}"}},
                                           PayCase{QMDesktopChannel::PayOutcome::NoAnswer, {}}));

TEST_F(DesktopChannelTest, VoiceWithoutADeviceStillAnswersAnIdentifierAndPlaysNothing)
{
    install({});
    std::vector<std::string> got;
    op.Sound("7", "start", "", recordInto(got));
    frame();
    EXPECT_TRUE(got.empty()); // the answer comes with "stop"
    op.Sound("7", "stop", "", recordInto(got));
    frame();
    ASSERT_EQ(got.size(), 1u);
    // The identifier must be well formed although nothing was recorded, so the caller can treat it
    // like that of a real clip.
    EXPECT_TRUE(QMDesktopChannel::isClipIdentifier(got[0]));

    std::vector<std::string> played;
    op.Sound("2", "play", got[0], recordInto(played));
    frame();
    // The answer to "play" repeats the request's first argument, here "2", and comes even though
    // no device can play.
    EXPECT_EQ(played, std::vector<std::string>{"2"});
}

TEST_F(DesktopChannelTest, RecordedClipIsStoredAndPlayedBackWhenItsIdentifierArrives)
{
    auto voice = std::make_shared<FakeVoice>();
    QMDesktopChannel::Options options;
    options.voice = voice;
    auto channel = install(options);

    std::vector<std::string> ids;
    op.Sound("7", "start", "", recordInto(ids));
    op.Sound("7", "stop", "", recordInto(ids));
    frame();
    // Both calls were given the same list, so a single entry shows that "start" itself gave no
    // answer.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(channel->clipPath(ids[0])));

    std::vector<std::string> done;
    op.Sound("3", "play", ids[0], recordInto(done));
    // The device is started inside the call, before any frame runs; only the completion has to
    // wait for one.
    ASSERT_EQ(voice->played.size(), 1u);
    // The samples were read back from the stored clip, so equality covers writing the file as well
    // as reading it.
    EXPECT_EQ(voice->played[0], voice->clip);
    frame();
    EXPECT_TRUE(done.empty()); // still playing
    // Running the kept callback only reports the end to the channel; the caller hears of it on the
    // frame that follows.
    voice->playing[0]();       // the device finishes (on its own thread in the real device)
    frame();
    EXPECT_EQ(done, std::vector<std::string>{"3"});
}

TEST_F(DesktopChannelTest, StopWithoutAMicrophoneAnswersAndStoresNothing)
{
    auto voice = std::make_shared<FakeVoice>();
    // startCapture now returns false, so there is no recording for "stop" to end.
    voice->microphone = false;
    QMDesktopChannel::Options options;
    options.voice = voice;
    auto channel = install(options);
    std::vector<std::string> ids;
    op.Sound("7", "start", "", recordInto(ids));
    op.Sound("7", "stop", "", recordInto(ids));
    frame();
    ASSERT_EQ(ids.size(), 1u);
    // The identifier is handed out all the same, but it has no file behind it.
    EXPECT_FALSE(std::filesystem::exists(channel->clipPath(ids[0])));
}

TEST_F(DesktopChannelTest, PlayOfAnIdentifierThatIsNoPlainNameTouchesNoFileAndAnswersAtOnce)
{
    auto voice = std::make_shared<FakeVoice>();
    QMDesktopChannel::Options options;
    options.voice = voice;
    install(options);
    // Clips live in the "voice" subfolder, so "../secret" joined to that path would lead to this
    // file. It exists so that the case tests the identifier check and not merely a missing file.
    std::ofstream(folder + "/secret.wav") << "x";
    // The list covers parent folders, an absolute path, both kinds of slash, the empty text and a
    // name with its extension. The last shows that a dot is refused even without a path.
    for (const char* id : {"../secret", "/etc/passwd", "a/b", "..", "", "dv-1.wav", "x\\y"}) {
        std::vector<std::string> done;
        op.Sound("1", "play", id, recordInto(done));
        frame();
        // A refused identifier still gets the usual answer, so a caller waiting for the end of
        // playback can go on.
        EXPECT_EQ(done, std::vector<std::string>{"1"}) << id;
    }
    EXPECT_TRUE(voice->played.empty());
}

TEST_F(DesktopChannelTest, ClipFolderKeepsOnlyTheNewestClips)
{
    auto voice = std::make_shared<FakeVoice>();
    QMDesktopChannel::Options options;
    options.voice = voice;
    install(options);
    // Going five over the limit makes the channel drop old clips several times, not just once.
    const std::size_t total = QMDesktopChannel::kMaxStoredClips + 5;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < total; ++i) {
        op.Sound("7", "start", "", recordInto(ids));
        op.Sound("7", "stop", "", recordInto(ids));
        frame();
    }
    // Every recording still gets its identifier, even when storing it pushes an older clip out.
    ASSERT_EQ(ids.size(), total);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/voice")) {
        // Only .wav files count, so anything else in the folder would not affect the result.
        files += entry.path().extension() == ".wav" ? 1 : 0;
    }
    EXPECT_EQ(files, QMDesktopChannel::kMaxStoredClips);
}

TEST_F(DesktopChannelTest, EveryWaitingRequestGetsAnAnswer)
{
    install({}); // no photo chosen
    std::vector<std::string> photo;
    std::vector<std::string> unknown;
    // The direct return value is empty because the real answer goes to the callback. Both requests
    // are made before the frame, so one frame has to answer the two of them.
    EXPECT_EQ(op.requestChannel("qmphoto", "getphoto", "{\"x\":100, \"y\":100}", recordInto(photo)), "");
    EXPECT_EQ(op.requestChannel("nomodule", "nomethod", "", recordInto(unknown)), "");
    frame();
    EXPECT_EQ(photo, std::vector<std::string>{""});
    EXPECT_EQ(unknown, std::vector<std::string>{""});
    // A request left in Market's table would mean a caller that waits for ever.
    EXPECT_EQ(Market::sharedMarket()->pendingChannelRequestCount(), 0u);
}

// The standard decoding, written apart from the channel's encoder so that a round trip checks both ways.
std::vector<std::uint8_t> decodeBase64(const std::string& text)
{
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else if (c == '=') {
            // Padding ends the text. The bits still left over are filler from the encoder and are
            // dropped.
            break;
        } else {
            // A bad character fails the running test and gives an empty result, so the caller's
            // comparison does not go on with half-decoded bytes.
            ADD_FAILURE() << "not a Base64 character: " << c;
            return {};
        }
        // Each character adds six bits, and a byte is taken as soon as eight are there. For
        // "Zg==", Z is 25 and g is 32, which gives 1632 in twelve bits; shifting out the lowest
        // four leaves 102, the letter f. No more than twelve bits are ever in use, so older ones
        // may run off the top.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return out;
}

TEST(DesktopChannelBase64, EncodesTheStandardTestVectors)
{
    // The last entry splits into the values 62, 63, 62 and 63, which brings in the two characters
    // + and / that the other entries do not reach.
    const std::vector<std::pair<std::string, std::string>> vectors = {{"", ""},
                                                                      {"f", "Zg=="},
                                                                      {"fo", "Zm8="},
                                                                      {"foo", "Zm9v"},
                                                                      {"foob", "Zm9vYg=="},
                                                                      {"fooba", "Zm9vYmE="},
                                                                      {"foobar", "Zm9vYmFy"},
                                                                      {"\xFB\xFF\xBF", "+/+/"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(QMDesktopChannel::encodeBase64(std::vector<std::uint8_t>(plain.begin(), plain.end())), encoded)
            << plain;
    }
}

// A PNG header, then every byte value in turn: `size` bytes in all.
std::vector<std::uint8_t> pngOfSize(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Since 7 is odd, each run of 256 positions takes every byte value once: 3, 10, 17 and so
        // on, wrapping from 255 to 6.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const std::uint8_t magic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature overwrites the first eight bytes without a check on the length, so size must
    // be at least 8.
    std::copy(std::begin(magic), std::end(magic), bytes.begin());
    return bytes;
}

class DesktopPhotoTest : public DesktopChannelTest
{
protected:
    std::string writePhoto(const std::string& name, std::vector<std::uint8_t> bytes)
    {
        const std::string path = folder + "/" + name;
        // The temporary stream is closed when the statement ends, so the file is complete by the
        // time its path is handed to the channel.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Asks for a photo as the promotion screen does; the answer and the prompts the player saw.
    std::pair<std::vector<std::string>, std::vector<std::string>> askForPhoto(const std::string& path)
    {
        QMDesktopChannel::Options options;
        options.photoPath = path;
        std::vector<std::string> prompts;
        // Prompts are collected in a list instead of being shown, so a case can check their exact
        // text and number.
        options.prompt = [&prompts](const std::string& text) { prompts.push_back(text); };
        install(std::move(options));
        std::vector<std::string> answers;
        EXPECT_EQ(op.requestChannel("qmphoto", "getphoto", "{\"x\":100, \"y\":100}", recordInto(answers)), "");
        EXPECT_TRUE(answers.empty()) << "the answer comes on a later frame";
        frame();
        return {answers, prompts};
    }
};

TEST_F(DesktopPhotoTest, ThePictureComesBackAsItsBase64Text)
{
    const std::vector<std::uint8_t> picture = pngOfSize(QMDesktopChannel::kMaxPhotoBytes);
    const auto [answers, prompts] = askForPhoto(writePhoto("front.png", picture));
    ASSERT_EQ(answers.size(), 1u);
    // Base64 turns each started group of three bytes into four characters: 4194304 bytes make
    // 1398102 groups and so 5592408 characters.
    EXPECT_EQ(answers[0].size(), (picture.size() + 2) / 3 * 4);
    EXPECT_EQ(decodeBase64(answers[0]), picture) << "exactly 4 MiB is still taken, byte for byte";
    EXPECT_TRUE(prompts.empty());
}

struct RefusedPhoto
{
    const char* name;
    std::vector<std::uint8_t> bytes; // none: no such file
    const char* prompt;
};

class RefusedPhotos : public DesktopPhotoTest, public ::testing::WithParamInterface<RefusedPhoto>
{};

TEST_P(RefusedPhotos, ARefusedPictureAnswersNothingAndTellsThePlayerWhy)
{
    const RefusedPhoto& c = GetParam();
    // The file is written as "photo" without an extension, so a refusal has to come from its size
    // or content and not from its name.
    const std::string path = c.bytes.empty() ? folder + "/missing.png" : writePhoto("photo", c.bytes);
    const auto [answers, prompts] = askForPhoto(path);
    EXPECT_EQ(answers, std::vector<std::string>{""}) << "the screen reports the failed upload";
    // Comparing the whole list also requires that the player is told exactly once.
    EXPECT_EQ(prompts, std::vector<std::string>{c.prompt});
}

// One byte over the limit is refused here, while the case above takes a picture of exactly that
// limit, so the two together fix the boundary.
INSTANTIATE_TEST_SUITE_P(DesktopChannel, RefusedPhotos,
                         ::testing::Values(RefusedPhoto{"OneByteOverFourMebibytes",
                                                        pngOfSize(QMDesktopChannel::kMaxPhotoBytes + 1),
                                                        QMDesktopChannel::kPhotoTooLargePrompt},
                                           RefusedPhoto{"NotAPicture",
                                                        {'%', 'P', 'D', 'F', '-', '1', '.', '4'},
                                                        QMDesktopChannel::kNotAPicturePrompt},
                                           RefusedPhoto{"NoSuchFile", {}, QMDesktopChannel::kPhotoUnreadablePrompt}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DesktopChannelPicture, KnowsThePictureFormatsByTheirFirstBytes)
{
    using namespace std::string_view_literals;
    // The lambda takes a string_view so that the RIFF samples, written with the sv suffix, keep
    // their zero bytes; a plain literal would end at the first one.
    auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_TRUE(QMDesktopChannel::looksLikePicture(bytes("\xFF\xD8\xFF\xE0rest")));
    EXPECT_TRUE(QMDesktopChannel::looksLikePicture(bytes("GIF89a...")));
    // WebP and WAV files both begin with RIFF, so the tag at offset 8 has to decide: WEBP is a
    // picture and WAVE is not.
    EXPECT_TRUE(QMDesktopChannel::looksLikePicture(bytes("RIFF\x10\0\0\0WEBPVP8 "sv)));
    EXPECT_FALSE(QMDesktopChannel::looksLikePicture(bytes("RIFF\x10\0\0\0WAVEfmt "sv)));
    // Four bytes are only half of the eight-byte PNG signature, so a file cut off there does not
    // count as a picture.
    EXPECT_FALSE(QMDesktopChannel::looksLikePicture(bytes("\x89PNG")));
    EXPECT_FALSE(QMDesktopChannel::looksLikePicture({}));
}

TEST_F(DesktopChannelTest, InstallAppRecordsThePackageAndRunsNothing)
{
    auto channel = install({});
    const std::string package = folder + "/update/velmora-9.apk";
    std::filesystem::create_directories(folder + "/update");
    // A "package" that would leave a mark if anything executed it.
    std::ofstream(package) << "#!/bin/sh\ntouch " << folder << "/ran\n";
    // The execute permission matters: without it the script could not run anyway, and the missing
    // mark would prove nothing.
    std::filesystem::permissions(package, std::filesystem::perms::owner_all);
    EXPECT_EQ(op.requestChannel("sysmodule", "installApp", package), "0");
    frame();
    // The request is only noted in the channel's list, which is how a test sees that it arrived.
    EXPECT_EQ(channel->installRequests(), std::vector<std::string>{package});
    EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));
    EXPECT_TRUE(std::filesystem::exists(package)) << "the package stays where it was checked";
}

TEST(DesktopChannelWav, RoundTripKeepsEverySample)
{
    // Zero, both signs and the two extremes check that the bytes of each sample are written and
    // read in the same order.
    const std::vector<std::int16_t> clip = {0, 1, -1, 32767, -32768, 1234};
    std::vector<std::int16_t> back;
    int rate = 0;
    ASSERT_TRUE(QMDesktopChannel::readWav(QMDesktopChannel::makeWav(clip, 16000), back, rate));
    EXPECT_EQ(back, clip);
    EXPECT_EQ(rate, 16000);
}

TEST(DesktopChannelWav, RefusesFilesThatAreNotItsFormat)
{
    std::vector<std::uint8_t> wav = QMDesktopChannel::makeWav({1, 2, 3}, 16000);
    std::vector<std::int16_t> samples;
    int rate = 0;
    // Each call spoils one byte of a fresh copy, so a refusal can be put down to that byte alone.
    auto corrupt = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = wav;
        copy[at] = value;
        return QMDesktopChannel::readWav(copy, samples, rate);
    };
    EXPECT_FALSE(corrupt(0, 'X'));   // not RIFF
    EXPECT_FALSE(corrupt(22, 2));    // stereo
    EXPECT_FALSE(corrupt(34, 8));    // 8-bit
    // Offset 43 is the highest byte of the little-endian data length. Three samples take 6 bytes,
    // and the change turns that into 0x7F000006.
    EXPECT_FALSE(corrupt(43, 0x7F)); // data longer than the file
    // 43 bytes are one short of the 44-byte header, so the reader must check the length before it
    // reads the fields.
    EXPECT_FALSE(QMDesktopChannel::readWav(std::vector<std::uint8_t>(wav.begin(), wav.begin() + 43), samples, rate));
    EXPECT_FALSE(QMDesktopChannel::readWav({}, samples, rate));
}

} // namespace

namespace {

// Sets environment variables for one case and puts the old values back afterwards.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values)
    {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // The old value is copied into a string before setenv runs, because the pointer from
            // getenv may not survive the change. An empty optional marks a variable that was not
            // set, which is not the same as one set to empty text.
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // The settings are read again once all variables are in place, so they never see half of
        // the list.
        QM::QMSettings::getInstance().reload();
    }
    ~ScopedEnvironment()
    {
        // Values go back in the order they were saved, so a name may be listed only once; a second
        // entry would bring back the first one's test value.
        for (auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // Without another reload the settings would carry this case's values into the next test.
        QM::QMSettings::getInstance().reload();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DesktopChannelSettings, OptionsFollowTheDeploymentSettings)
{
    // The settings file is pointed at a path that does not exist, so the options come from the
    // variables below and not from a file on the machine. SDL's dummy audio driver keeps the test
    // off real sound hardware.
    ScopedEnvironment env({{"VELMORA_SETTINGS", "/nonexistent/velmora-settings.json"},
                           {"VELMORA_DESKTOP_LOGIN_CODE", "bot-code"},
                           {"VELMORA_DESKTOP_PAY", "none"},
                           {"VELMORA_DESKTOP_SHARE", "0"},
                           {"VELMORA_DESKTOP_PHOTO", "/tmp/head.png"},
                           {"SDL_AUDIODRIVER", "dummy"}});
    const QMDesktopChannel::Options options = QMDesktopChannel::optionsFromSettings();
    EXPECT_EQ(options.loginCode, "bot-code");
    // The text "none" selects the outcome without an answer, and the "0" for sharing becomes
    // false.
    EXPECT_EQ(options.payOutcome, QMDesktopChannel::PayOutcome::NoAnswer);
    EXPECT_FALSE(options.shareSucceeds);
    EXPECT_EQ(options.photoPath, "/tmp/head.png");
}

TEST(DesktopChannelSettings, AnUnknownPaymentOutcomeFallsBackToPaid)
{
    // "free" is not an outcome the settings know, and the result shows that such a value is
    // neither an error nor read as no answer.
    ScopedEnvironment env({{"VELMORA_SETTINGS", "/nonexistent/velmora-settings.json"},
                           {"VELMORA_DESKTOP_PAY", "free"},
                           {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(QMDesktopChannel::optionsFromSettings().payOutcome, QMDesktopChannel::PayOutcome::Paid);
}

} // namespace
