#pragma once
// Sound files for the audio tests: a short valid WAV (16-bit mono PCM silence) written into a folder that is put in
// front of the resource search paths for the test's lifetime.

#include "engine/FileUtils.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

inline std::string silentWav(std::uint32_t samples = 4410)
{
    auto le32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    auto le16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    const std::uint32_t dataBytes = samples * 2;
    std::string w = "RIFF";
    le32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    le32(w, 16);
    le16(w, 1);         // PCM
    le16(w, 1);         // mono
    le32(w, 22050);     // sample rate
    le32(w, 22050 * 2); // byte rate
    le16(w, 2);         // block align
    le16(w, 16);        // bits per sample
    w += "data";
    le32(w, dataBytes);
    w.append(dataBytes, '\0');
    return w;
}

class SoundFolder
{
public:
    explicit SoundFolder(const std::vector<std::string>& names)
    {
        saved_ = engine::FileUtils::shared().searchPaths();
        for (const auto& name : names) {
            std::filesystem::path p = std::filesystem::path(dir_.path()) / name;
            std::filesystem::create_directories(p.parent_path());
            TempDir::write(p.string(), silentWav());
        }
        engine::FileUtils::shared().addSearchPath(dir_.path(), true);
    }
    ~SoundFolder() { engine::FileUtils::shared().setSearchPaths(saved_); }

    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::vector<std::string> saved_;
};

} // namespace velmora::test
