#pragma once
// The host channel of the desktop host and the bots: answers the host calls itself, through the same Market answer
// operations a Java host would use, on a later frame (engine::FrameLoop::post).
//
//   requestChannel "sysmodule" "GetSerialNumber"  a stable id of this installation (32 hex digits, kept in the data
//                                                  folder; never logged: a guest account is bound to it)
//   requestChannel "sysmodule" "getversion"       the project version
//   requestChannel "sysmodule" "installApp"       "0": the desktop records the (checked) package's path and never
//                                                  installs or runs it (installRequests())
//   requestChannel "qmphoto"   "getphoto"         "" at once; later, through responseChannel, the picture file the
//                                                  player chose (the photoPath setting) as Base64 text, or "" when
//                                                  none is set or it is refused: unreadable, not a picture (PNG,
//                                                  JPEG, GIF, BMP, WebP) or over kMaxPhotoBytes; a refusal also
//                                                  shows the player why (Options::prompt)
//   "Login"                                       LoginCB(channel, true, the configured test code); an empty code
//                                                  answers a failed login
//   "Shared"                                      SharedCB(target, the configured outcome)
//   "pay"                                         payCB(identifier, …) with {"status":1} when the configured outcome
//                                                  is Paid, {"status":0} when Failed; no answer when NoAnswer
//   "Sound" "start" / "stop"                      records from the voice device while pressed; "stop" answers
//                                                  SoundCB(key, true, clip identifier). Without a device (or when the
//                                                  microphone cannot be opened) "stop" still answers an identifier
//   "Sound" "play"                                plays the clip named by `extra` and answers SoundCB(key, true, key)
//                                                  when done; at once when there is no device or no such clip
//
// Voice clips are WAV files in <data folder>/voice, named by their identifier; only identifiers of letters, digits,
// '-' and '_' are ever turned into a path. At most kMaxStoredClips are kept (the oldest go first).
//
// Thread safety: UI thread only. Lifetime: answers already posted do not need the channel any more.

#include "common/bridge/QMHostChannel.h"
#include "common/config/QMSettings.h"
#include "host/desktop/QMVoiceDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QM {

class QMDesktopChannel final : public IHostChannel
{
public:
    enum class PayOutcome
    {
        Paid,    // payCB(identifier, true, {"status":1})
        Failed,  // payCB(identifier, false, {"status":0})
        NoAnswer // the payment never answers (a host that hangs)
    };

    struct Options
    {
        // Where the installation id and the voice clips live; empty: engine::FileUtils::writablePath().
        std::string dataFolder;
        // Answer of "getversion"; empty: the version of this build.
        std::string version;
        // Authorisation code that "Login" answers; empty: the login fails.
        std::string loginCode = "velmora-desktop-login";
        PayOutcome payOutcome = PayOutcome::Paid;
        bool shareSucceeds = true;
        // The picture file that "qmphoto" "getphoto" answers with; empty: nothing picked.
        std::string photoPath;
        // Shows the player a text (the desktop client puts it in its prompt dialog); unset: the text is only
        // logged. Called on the UI thread.
        std::function<void(const std::string& text)> prompt;
        // Microphone and loudspeaker; null: none.
        std::shared_ptr<IVoiceDevice> voice;
    };

    static constexpr std::size_t kMaxStoredClips = 64;
    // Largest picture "getphoto" answers with, in bytes of the file (its Base64 text is a third longer).
    static constexpr std::size_t kMaxPhotoBytes = 4 * 1024 * 1024;
    // What the player is told when a picture is refused.
    static constexpr const char* kPhotoTooLargePrompt = "照片不能超过4MB，请换一张小一些的照片。";
    static constexpr const char* kPhotoUnreadablePrompt = "无法读取所选的照片文件。";
    static constexpr const char* kNotAPicturePrompt = "所选的文件不是图片（PNG、JPEG、GIF、BMP 或 WebP）。";
    static constexpr std::size_t kMaxIdentifierLength = 64; // characters

    QMDesktopChannel();
    explicit QMDesktopChannel(Options options);

    // The options of the desktop host from the deployment settings (file key / environment variable):
    //   desktop_login_code / VELMORA_DESKTOP_LOGIN_CODE   the code "Login" answers (empty: logins fail)
    //   desktop_pay / VELMORA_DESKTOP_PAY                 "paid" (default), "failed" or "none"
    //   desktop_share / VELMORA_DESKTOP_SHARE             whether shares succeed (default true)
    //   desktop_photo / VELMORA_DESKTOP_PHOTO             the picture "getphoto" answers (default none)
    // and the SDL voice device when an audio device exists.
    static Options optionsFromSettings();
    static constexpr QMSettings::Name kLoginCodeSetting{"desktop_login_code", "VELMORA_DESKTOP_LOGIN_CODE"};
    static constexpr QMSettings::Name kPaySetting{"desktop_pay", "VELMORA_DESKTOP_PAY"};
    static constexpr QMSettings::Name kShareSetting{"desktop_share", "VELMORA_DESKTOP_SHARE"};
    static constexpr QMSettings::Name kPhotoSetting{"desktop_photo", "VELMORA_DESKTOP_PHOTO"};

    bool pay(const std::string& identifier, const std::string& description) override;
    bool login(const std::string& channel) override;
    bool shared(const std::string& target, const std::string& content) override;
    bool sound(const std::string& key, const std::string& action, const std::string& extra) override;
    std::optional<std::string> requestChannel(const std::string& module, const std::string& method,
                                              const std::string& parameters, const std::string& requestId) override;

    // The package paths "installApp" was given, oldest first.
    const std::vector<std::string>& installRequests() const { return installRequests_; }

    // The id answered for "GetSerialNumber" (made and stored on first use).
    const std::string& installationId();
    // True when the text may name a voice clip.
    static bool isClipIdentifier(const std::string& text);
    // Path of a clip's file (empty when there is no data folder or the identifier is not one).
    std::string clipPath(const std::string& identifier) const;

    // Standard Base64 (RFC 4648, with "=" padding, no line breaks).
    static std::string encodeBase64(const std::vector<std::uint8_t>& bytes);
    // True when the bytes start like a PNG, JPEG, GIF, BMP or WebP picture.
    static bool looksLikePicture(const std::vector<std::uint8_t>& bytes);

    // The clip file format (mono, 16-bit PCM WAV). readWav returns false for anything else.
    static std::vector<std::uint8_t> makeWav(const std::vector<std::int16_t>& samples, int sampleRate);
    static bool readWav(const std::vector<std::uint8_t>& bytes, std::vector<std::int16_t>& samples, int& sampleRate);

private:
    // The Base64 text of the chosen picture, or "" (with the player told why, when it is refused).
    std::string photoAnswer();
    void tellPlayer(const std::string& text);
    std::string newClipIdentifier();
    bool saveClip(const std::string& identifier, const std::vector<std::int16_t>& samples);
    void pruneClips();

    Options options_;
    std::string folder_;
    std::string installationId_;
    bool recording_ = false;
    std::uint64_t clipCounter_ = 0;
    std::vector<std::string> installRequests_;
};

} // namespace QM
