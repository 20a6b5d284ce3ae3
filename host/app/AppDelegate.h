#pragma once
// AppDelegate: the application object, what runs when the host has made the drawing surface: the start sequence,
// the host going to the background and coming back, and the foreground callback of the screen that is shown.
//
// The start sequence (launch):
//   1. the GL context attributes: 8 bits each of red, green, blue and alpha, 24 depth bits, 8 stencil bits;
//   2. when the engine has no view yet, one titled "Velmora" (the headless view; a window host makes its window
//      before launch);
//   3. frames every 1/60 s;  4. the design resolution 1280 × 800, fixed width;
//   5. "Games" appended to the resource search paths;  6. the resource key;
//   7. the game logo "platform/game_logo.png";
//   8. when the folder "Quillmar" exists among the search paths, the card game registered (10100104, type 1, the
//      table creator the host gives) and made current; without the folder no game is registered;
//   9. the application key "rariruzezi";  10. the lobby's and the game's design size 1280 × 800;
//   11. the store's product list asked for ("products", for "rariruzezi-android");
//   and then: the card table's exits wired to the lobby, the login screen and the settings dialog;
//   12. the login scene ("GameMenu"), without a transition — or, for a host that wants one, the splash
//       (GameInitial) in its place.
//
// Background: the loop pauses, the music pauses, "bEnterBackground" is true. Foreground: the loop resumes, the music
// resumes when its switch is on, "bEnterBackground" is false, the installed foreground callback runs (the lobby and
// the table install theirs; each removes its own when it goes).
//
// Thread safety: UI thread only.

#include <cstdint>
#include <functional>

#include "common/config/AppLifecycle.h"
#include "common/config/PlatformConfig.h"
#include "platform/QMGameCreator.h"

namespace QM {

class AppDelegate
{
public:
    struct Options
    {
        // The card game's table builder; empty: Quillmar::GameTableUI::create (tests may give their own).
        QMGameCreator::GameCreator tableCreator;
        // Show the splash (GameInitial) instead of going straight to the login scene.
        bool splash = false;
        // Run the version check on the first login screen (GameMenu::checkUpdate): a package is checked before the
        // host gets it, so the check may run at start.
        bool checkUpdate = true;
    };

    explicit AppDelegate(Options options);

    // The start sequence. True.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // Steps 5 to 11 of the start sequence.
    void initGameConfig();
    // 1280 × 800 with config.json's "width" and "height" in its place.
    static PlatformConfig::Size getConfigSize();
    // Where the card table goes when the player leaves it (the lobby, or the login screen after a lost connection)
    // and the settings dialog it opens (GameSetLayer, tag 1003 over the table).
    static void installTableExits();
    static constexpr int kTableSettingsTag = 1003;
    static constexpr int kTableSettingsZOrder = 104;

    // Replaces the foreground callback (AppLifecycle).
    AppLifecycle::CallbackId installForegroundCallback(AppLifecycle::ForegroundCallback callback);

private:
    Options options_;
};

} // namespace QM
