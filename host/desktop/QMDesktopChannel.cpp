/*
 * Answers the game's platform requests (payment, login, sharing, voice, photo, device facts) with
 * configured or local results. Outcomes reach Market through tasks posted to the frame loop, so a
 * caller has returned from its request before the answer arrives. The voice methods share the clip
 * folder, the recording state and the optional voice device: a stop stores a WAV file under a new
 * identifier, and a play turns an identifier back into that file. requestChannel serves the named
 * module calls, some by return value and some by a later response.
 */
#include "host/desktop/QMDesktopChannel.h"

#include "common/bridge/Market.h"
#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "engine/FileUtils.h"
#include "engine/FrameLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

namespace QM {

namespace {

constexpr const char* kInstallationFile = "installation-id";
constexpr const char* kVoiceFolder = "voice";
constexpr std::size_t kInstallationIdLength = 32; // hex digits

bool isHex(const std::string& s)
{
    // Capitals are refused because randomHex writes small letters only. An empty string passes, so
    // the caller checks the length as well.
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string randomHex(std::size_t digits)
{
    std::random_device device;
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(digits);
    while (out.size() < digits) {
        std::uint32_t word = device();
        // One 32-bit word gives eight digits, lowest four bits first: 0x1234ABCD becomes
        // "dcba4321". For 12 digits the second word is used only halfway.
        for (int i = 0; i < 8 && out.size() < digits; ++i, word >>= 4) {
            out.push_back(kDigits[word & 0xF]);
        }
    }
    return out;
}

// Writes a file so that a reader never sees half of it: a private temporary file, then a rename over the target.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    // The temporary file sits beside the target, so the rename stays within one file system, where
    // it is atomic. The process id keeps two processes from writing the same temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t written = 0;
    // write may take fewer bytes than it was given, so each turn goes on from the count reached so
    // far. On failure the temporary file is removed and the target keeps its old content.
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Synced before the rename, so that after a crash the target name does not stand for data that
    // never reached the disk.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Returns the whole file, or nothing when it cannot be opened or is longer than limit. An empty
// file gives the same result, so a caller that must tell these cases apart needs a check of its
// own.
std::vector<std::uint8_t> readFile(const std::string& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    char buffer[4096];
    // Stops at the first block that passes the limit, so at most limit + 4096 bytes are held. With
    // a limit of 256, a 5000-byte file is read for one block and then dropped.
    while (in && bytes.size() <= limit) {
        in.read(buffer, sizeof buffer);
        // The last read is usually short; gcount tells how much of the buffer it filled.
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (bytes.size() > limit) {
        return {};
    }
    return bytes;
}

// Low byte first, the order WAV files use: 0x1234 is stored as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low byte first as well: 44100 (0xAC44) is stored as 44 AC 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

std::uint32_t get32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more moved
    // up by 24 bits does not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Posts a Market answer to the UI thread (the host answers on a later frame, never inside the call).
void postSound(const std::string& key, bool success, const std::string& data)
{
    // The strings are captured by value, since the caller's may be gone when the task runs.
    engine::FrameLoop::shared().post([key, success, data] { Market::sharedMarket()->SoundCB(key, success, data); });
}

// Largest clip file read back: kMaxVoiceSeconds at 48 kHz plus the header.
constexpr std::size_t kMaxClipBytes = static_cast<std::size_t>(kMaxVoiceSeconds) * 48000 * 2 + 44;

} // namespace

QMDesktopChannel::QMDesktopChannel() : QMDesktopChannel(Options{}) {}

QMDesktopChannel::Options QMDesktopChannel::optionsFromSettings()
{
    const QMSettings& settings = QMSettings::getInstance();
    Options options;
    options.loginCode = settings.getString(kLoginCodeSetting, options.loginCode);
    const std::string pay = settings.getString(
        kPaySetting, "paid", [](std::string_view v) { return v == "paid" || v == "failed" || v == "none"; });
    // Any word other than "failed" or "none" ends up as Paid.
    options.payOutcome =
        pay == "failed" ? PayOutcome::Failed : (pay == "none" ? PayOutcome::NoAnswer : PayOutcome::Paid);
    options.shareSucceeds = settings.getBool(kShareSetting, true);
    options.photoPath = settings.getString(kPhotoSetting, "");
    options.voice = openSdlVoiceDevice();
    return options;
}

QMDesktopChannel::QMDesktopChannel(Options options) : options_(std::move(options))
{
    // A folder given in the options wins over the engine's writable path. The result may still be
    // empty, which installationId and clipPath each handle.
    folder_ = options_.dataFolder.empty() ? engine::FileUtils::shared().writablePath() : options_.dataFolder;
    if (options_.version.empty()) {
        options_.version = VELMORA_VERSION;
    }
}

// Looks in memory first, then in the stored file, and makes a new id only when neither has a valid
// one. After the first call the id stays the same for the life of this object.
const std::string& QMDesktopChannel::installationId()
{
    if (!installationId_.empty()) {
        return installationId_;
    }
    if (folder_.empty()) {
        // No data folder: an id for this process only. A guest account made with it cannot be found again.
        QMLog::logWarning("QMDesktopChannel: no data folder, the installation id lasts for this process only");
        installationId_ = randomHex(kInstallationIdLength);
        return installationId_;
    }
    const std::string path = folder_ + "/" + kInstallationFile;
    // The stored line is 33 bytes with its newline; a file of more than 256 bytes reads as nothing
    // and is replaced by a new id below.
    std::vector<std::uint8_t> stored = readFile(path, 256);
    std::string text(stored.begin(), stored.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // A damaged or shortened file fails here and gets overwritten, rather than passing a malformed
    // id on.
    if (text.size() == kInstallationIdLength && isHex(text)) {
        installationId_ = text;
        return installationId_;
    }
    installationId_ = randomHex(kInstallationIdLength);
    const std::string line = installationId_ + "\n";
    // If storing fails, the id still serves this run from memory, but the next start will not find
    // it.
    if (!writeFileAtomically(path, line.data(), line.size())) {
        QMLog::logWarning("QMDesktopChannel: the installation id cannot be stored in the data folder");
    }
    return installationId_;
}

bool QMDesktopChannel::isClipIdentifier(const std::string& text)
{
    if (text.empty() || text.size() > kMaxIdentifierLength) {
        return false;
    }
    // Dots and slashes are not in the set, so an identifier cannot name a parent folder or a file
    // in another directory.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string QMDesktopChannel::clipPath(const std::string& identifier) const
{
    // An empty result means there is no usable path; saveClip and the play action both test for it
    // before touching a file.
    if (folder_.empty() || !isClipIdentifier(identifier)) {
        return {};
    }
    return folder_ + "/" + kVoiceFolder + "/" + identifier + ".wav";
}

// Gives names such as "dv-0a1b2c3d4e5f-1", built only from characters that isClipIdentifier
// accepts.
std::string QMDesktopChannel::newClipIdentifier()
{
    // Unique across the processes of one installation (bots share a data folder): a random part and a counter.
    return "dv-" + randomHex(12) + "-" + std::to_string(++clipCounter_);
}

// Writes a fixed 44-byte header and then two bytes per sample. 1000 samples at 16000 Hz give a
// data size of 2000, a RIFF size of 2036, a byte rate of 32000 and a file of 2044 bytes. readWav
// depends on exactly this layout.
std::vector<std::uint8_t> QMDesktopChannel::makeWav(const std::vector<std::int16_t>& samples, int sampleRate)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so the header counts for 44 - 8 = 36.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: the rate times one channel times two bytes. The next two fields are the
    // bytes per sample frame and the bits per sample.
    put32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    for (std::int16_t s : samples) {
        // The cast keeps the bit pattern, so -2 becomes 0xFFFE and is stored as FE FF.
        put16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

bool QMDesktopChannel::readWav(const std::vector<std::uint8_t>& bytes, std::vector<std::int16_t>& samples,
                               int& sampleRate)
{
    // Cleared first, so a refused file leaves no old samples behind; sampleRate is set only on
    // success.
    samples.clear();
    // The chunks must sit where makeWav puts them. A WAV file with another chunk before "data" is
    // refused, even if players elsewhere accept it.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0 || std::memcmp(bytes.data() + 12, "fmt ", 4) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0) {
        return false;
    }
    const std::uint8_t* p = bytes.data();
    if (get32(p + 16) != 16 || get16(p + 20) != 1 || get16(p + 22) != 1 || get16(p + 34) != 16) {
        return false;
    }
    const std::uint32_t rate = get32(p + 24);
    const std::uint32_t dataBytes = get32(p + 40);
    // The size was checked to be at least 44, so the subtraction cannot wrap. An odd length would
    // end in half a sample, and a length beyond the bytes present would read past the buffer;
    // extra bytes after the data are ignored.
    if (rate == 0 || rate > 192000 || dataBytes % 2 != 0 || dataBytes > bytes.size() - 44) {
        return false;
    }
    samples.resize(dataBytes / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(get16(p + 44 + 2 * i));
    }
    sampleRate = static_cast<int>(rate);
    return true;
}

bool QMDesktopChannel::saveClip(const std::string& identifier, const std::vector<std::int16_t>& samples)
{
    const std::string path = clipPath(identifier);
    // The voice device is needed even though the samples are already here, because its sample rate
    // goes into the header.
    if (path.empty() || !options_.voice) {
        return false;
    }
    // The result of mkdir is not looked at: the folder usually exists already, and one that cannot
    // be made shows up as a failed write below.
    const std::string folder = folder_ + "/" + kVoiceFolder;
    ::mkdir(folder.c_str(), 0700);
    pruneClips();
    const std::vector<std::uint8_t> wav = makeWav(samples, options_.voice->sampleRate());
    return writeFileAtomically(path, wav.data(), wav.size());
}

void QMDesktopChannel::pruneClips()
{
    const std::string folder = folder_ + "/" + kVoiceFolder;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::pair<long long, std::string>> clips; // (modification time in ns, path)
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only a valid identifier followed by ".wav" counts as a clip. Other files stay untouched,
        // among them the ".tmp" files of a write in progress.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".wav") != 0 ||
            !isClipIdentifier(name.substr(0, name.size() - 4))) {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat st
        {};
        if (::stat(path.c_str(), &st) == 0) {
            // Seconds and nanoseconds are joined into one number, so sorting the pairs puts the
            // oldest clip first and settles equal times by path.
            clips.emplace_back(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec, path);
        }
    }
    ::closedir(dir);
    // Room for the clip about to be written.
    if (clips.size() < kMaxStoredClips) {
        return;
    }
    std::sort(clips.begin(), clips.end());
    // If the limit were 5 and 7 clips were stored, 7 - 5 + 1 = 3 would go, leaving 4 and room for
    // the new one.
    const std::size_t excess = clips.size() - kMaxStoredClips + 1;
    for (std::size_t i = 0; i < excess; ++i) {
        ::unlink(clips[i].second.c_str());
    }
}

std::string QMDesktopChannel::encodeBase64(const std::vector<std::uint8_t>& bytes)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes are joined into 24 bits and cut into four 6-bit indexes: "Man" becomes
        // "TWFu".
        const std::uint32_t v = (static_cast<std::uint32_t>(bytes[i]) << 16) |
                                (static_cast<std::uint32_t>(bytes[i + 1]) << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 0x3F]);
        out.push_back(kAlphabet[(v >> 12) & 0x3F]);
        out.push_back(kAlphabet[(v >> 6) & 0x3F]);
        out.push_back(kAlphabet[v & 0x3F]);
    }
    // One or two bytes may be left over; the missing bits are zero and "=" fills the group to four
    // characters. "M" becomes "TQ==" and "Ma" becomes "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (rest == 2) {
            v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        }
        out.push_back(kAlphabet[(v >> 18) & 0x3F]);
        out.push_back(kAlphabet[(v >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

bool QMDesktopChannel::looksLikePicture(const std::vector<std::uint8_t>& b)
{
    auto startsWith = [&b](std::size_t at, std::string_view magic) {
        // The length is compared first, so a file shorter than the signature fails instead of
        // being read past its end.
        return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
    };
    // Only the leading bytes are judged, not whether the picture decodes. "BM" is too short to say
    // much, so a minimum size goes with it. "RIFF" also begins WAV files, so "WEBP" at offset 8 is
    // needed too.
    return startsWith(0, "\x89PNG\r\n\x1a\n") || startsWith(0, "\xFF\xD8\xFF") || startsWith(0, "GIF87a") ||
           startsWith(0, "GIF89a") || (startsWith(0, "BM") && b.size() >= 26) ||
           (startsWith(0, "RIFF") && startsWith(8, "WEBP"));
}

void QMDesktopChannel::tellPlayer(const std::string& text)
{
    QMLog::logWarning("QMDesktopChannel: photo refused: %s", text.c_str());
    if (options_.prompt) {
        // On a later frame, like the answers: the screen that asked is not re-entered from inside its request.
        engine::FrameLoop::shared().post([prompt = options_.prompt, text] { prompt(text); });
    }
}

std::string QMDesktopChannel::photoAnswer()
{
    if (options_.photoPath.empty()) {
        return {}; // nothing chosen: the screen reports the failed upload itself
    }
    struct stat st
    {};
    // Folders and devices are turned away here, before anything tries to read them.
    if (::stat(options_.photoPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        tellPlayer(kPhotoUnreadablePrompt);
        return {};
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPhotoBytes) {
        tellPlayer(kPhotoTooLargePrompt);
        return {};
    }
    // The limit holds for the bytes read too: the file may have grown since it was measured (read as nothing).
    const std::vector<std::uint8_t> bytes = readFile(options_.photoPath, kMaxPhotoBytes);
    // readFile gives nothing both for a file over the limit and for one it cannot open, so access
    // picks the message. A file of zero bytes passes this test and is refused below as not a
    // picture.
    if (bytes.empty() && st.st_size > 0) {
        tellPlayer(::access(options_.photoPath.c_str(), R_OK) == 0 ? kPhotoTooLargePrompt : kPhotoUnreadablePrompt);
        return {};
    }
    if (!looksLikePicture(bytes)) {
        tellPlayer(kNotAPicturePrompt);
        return {};
    }
    return encodeBase64(bytes);
}

// True means the request was taken, not that it was paid; the outcome comes later through payCB.
bool QMDesktopChannel::pay(const std::string& identifier, const std::string& /*description*/)
{
    switch (options_.payOutcome) {
    case PayOutcome::Paid:
        engine::FrameLoop::shared().post(
            [identifier] { Market::sharedMarket()->payCB(identifier, true, "{\"status\":1}"); });
        break;
    case PayOutcome::Failed:
        engine::FrameLoop::shared().post(
            [identifier] { Market::sharedMarket()->payCB(identifier, false, "{\"status\":0}"); });
        break;
    // Nothing is posted, so the caller stays without an answer, as this setting asks.
    case PayOutcome::NoAnswer:
        break;
    }
    return true;
}

bool QMDesktopChannel::login(const std::string& channel)
{
    const std::string code = options_.loginCode;
    // An empty login code is reported as a failed login; otherwise the code itself is the answer's
    // data.
    engine::FrameLoop::shared().post(
        [channel, code] { Market::sharedMarket()->LoginCB(channel, !code.empty(), code); });
    return true;
}

bool QMDesktopChannel::shared(const std::string& target, const std::string& /*content*/)
{
    const bool ok = options_.shareSucceeds;
    engine::FrameLoop::shared().post([target, ok] { Market::sharedMarket()->SharedCB(target, ok, ""); });
    return true;
}

bool QMDesktopChannel::sound(const std::string& key, const std::string& action, const std::string& extra)
{
    if (action == "start") {
        // The answer comes with "stop". A microphone that cannot be opened is not an error the player can act on.
        recording_ = options_.voice && options_.voice->startCapture();
        return true;
    }
    if (action == "stop") {
        std::vector<std::int16_t> samples;
        // recording_ is true only after startCapture succeeded on an existing device, so
        // options_.voice can be used here without a test.
        if (recording_) {
            samples = options_.voice->stopCapture();
            recording_ = false;
        }
        // The answer carries a new identifier even when nothing was recorded or stored. Playing
        // such an identifier here finds no file and ends at once.
        std::string identifier = newClipIdentifier();
        if (!samples.empty() && !saveClip(identifier, samples)) {
            QMLog::logWarning("QMDesktopChannel: a voice clip cannot be stored");
        }
        postSound(key, true, identifier);
        return true;
    }
    if (action == "play") {
        // Only a plain identifier becomes a path: the text came from another player through the server.
        const std::string path = clipPath(extra);
        std::vector<std::int16_t> samples;
        int rate = 0;
        // The samples go to the device as they are, without resampling, so a clip stored at
        // another rate would play at the wrong speed and is passed over.
        if (options_.voice && !path.empty() && readWav(readFile(path, kMaxClipBytes), samples, rate) &&
            rate == options_.voice->sampleRate() && !samples.empty()) {
            // When play accepts the clip, its callback sends the answer; when it refuses, the code
            // falls through to the answer below.
            if (options_.voice->play(std::move(samples), [key] { postSound(key, true, key); })) {
                return true;
            }
        }
        // Nothing to play here: answer at once, so the speaking mark goes away.
        postSound(key, true, key);
        return true;
    }
    // An unknown action is answered as a failure, though the request itself still counts as taken.
    postSound(key, false, "");
    return true;
}

std::optional<std::string> QMDesktopChannel::requestChannel(const std::string& module, const std::string& method,
                                                            const std::string& parameters, const std::string& requestId)
{
    // Two ways to answer: immediate is returned from this call, later goes to the waiting request
    // on a following frame.
    std::string immediate;
    std::string later;
    if (module == "sysmodule" && method == "GetSerialNumber") {
        immediate = installationId();
    } else if (module == "sysmodule" && method == "getversion") {
        immediate = options_.version;
    } else if (module == "qmphoto" && method == "getphoto") {
        later = photoAnswer();
    } else if (module == "sysmodule" && method == "installApp") {
        // The desktop installs nothing and runs nothing it downloaded: it notes the checked package's path.
        installRequests_.push_back(parameters);
        QMLog::logInfo("QMDesktopChannel: a new client package is ready at %s (not installed on the desktop)",
                       parameters.c_str());
        immediate = "0";
    } else {
        QMLog::logDebug("QMDesktopChannel: no desktop answer for %s/%s", module.c_str(), method.c_str());
    }
    // later holds data only for a photo that was read; other requests with an id get an empty
    // response.
    if (!requestId.empty()) {
        // Every request that waits gets its answer, so nothing waits forever on the desktop.
        engine::FrameLoop::shared().post(
            [requestId, later] { Market::sharedMarket()->responseChannel(requestId, later); });
    }
    // The optional returned here holds a value even for an unknown method, which gives an empty
    // string rather than nullopt.
    return immediate;
}

} // namespace QM
