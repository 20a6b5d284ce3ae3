#pragma once
// What the application object knows before any screen exists: the static registration record of the card game, and
// the readers of the optional local file "config.json".
//
// "config.json" is found through the file loader's search paths. It is one top-level JSON object; every key is
// optional:
//   "width", "height"  integers   design size overrides (getConfigSize)
//   "isCustomer"       boolean    true: the splash shows the logo picture; otherwise it plays the launch video
//   "slogans"          array of objects with "ad" (string)   the lobby's hint texts (getSlogan)
// A file that is missing, unreadable, not JSON or not an object counts as absent; a key of the wrong JSON type counts
// as missing. Each call reads the file again (it is small and read rarely).
//
// Thread safety: every member is safe from any thread.

#include "common/config/PlatformConfig.h"

#include <cstdint>
#include <string>

namespace QM {

class AppConfig
{
public:
    // The card game's registration record, read by the start sequence.
    static constexpr std::uint32_t kGameNameId = 10100104; // the platform server's game-name id
    static constexpr int kGameType = 1;                    // the registry's game type
    static constexpr char kGameFolder[] = "Quillmar";      // registered only when this folder is on the search paths
    static constexpr std::size_t kGameFolderBuffer = 32;   // bytes, zero-filled, terminator included
    static_assert(sizeof(kGameFolder) <= kGameFolderBuffer, "the folder name must fit its buffer");
    static constexpr char kAppKey[] = "rariruzezi"; // the application key (sharing is enabled for it)
    static constexpr float kDesignWidth = 1280.0f;  // design resolution of the lobby and the game
    static constexpr float kDesignHeight = 800.0f;
    static constexpr char kGameLogo[] = "platform/game_logo.png";

    static constexpr char kConfigFile[] = "config.json";

    // 1280 x 800, with "width" and/or "height" of config.json in its place. A value counts only when it is a positive
    // integer: a zero or negative design size would break the view's scale.
    static PlatformConfig::Size getConfigSize();

    // True only when config.json holds "isCustomer": true.
    static bool isCustomer();

    // The "ad" of the slogan at index randomNumber % (number of slogans). The empty text when the file, the key or
    // the element's "ad" is missing, when the element is no object, and when the array is empty.
    static std::string getSlogan(std::uint32_t randomNumber);
    // The same with a number from the process's random source.
    static std::string getSlogan();
};

} // namespace QM
