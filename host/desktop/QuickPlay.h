#pragma once
// QuickPlay: the desktop host's way to a table without the lobby's screens: a guest registration (the desktop
// channel's installation id is the guest's serial), the login with the account it answers, a private room of the
// first rounds option opened through the private-room flow (the reference server fills it with robots when its
// private_robot_wait_ms says so), and the seat; then the game registry opens the table screen.
//
// Each step reports a text for the first screen (status); a refusal or a lost connection before the table ends the
// run with the server's text (failed). A player still in a private room goes straight back into it.
//
// Thread safety: UI thread only. Lifetime: owned by the host for the whole session; stop() (or destruction) makes it
// silent.

#include "platform/QMPlatformLogin.h"
#include "platform/QMPlatformRegist.h"
#include "room/IQMPrivateRoomFlow.h"
#include "room/QMPrivateRoomFlow.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::desktop {

class QuickPlay final : public QM::IQMPrivateRoomFlow
{
public:
    // text: what to show now; failed: the run has ended without a table.
    using Status = std::function<void(const std::string& text, bool failed)>;
    // Opens the table for the seat (the game registry's startGameClient); false when it could not.
    using OpenTable = std::function<bool(unsigned char deskNo)>;

    QuickPlay(Status status, OpenTable openTable);
    ~QuickPlay();
    QuickPlay(const QuickPlay&) = delete;
    QuickPlay& operator=(const QuickPlay&) = delete;

    // Starts a run (a running one is stopped first). The platform connection starts afresh.
    void start();
    void stop();
    bool running() const { return running_; }
    // The private room's number once the web API has named it (0 before).
    int roomNumber() const { return roomNumber_; }

    // ---- IQMPrivateRoomFlow -----------------------------------------------------------------------------------
    void onPrivateRoomChoiceCallback(int choice) override;
    void onPrivateRoomAnswerCallback(bool success, const std::string& message) override;
    void onPrivateRoomNumberCallback(int number) override;
    void onPrivateRoomLoginCallback(bool success, const std::string& message, unsigned int roomID) override;
    void onPrivateRoomSitCallback(bool success, const std::string& message, unsigned int roomID, unsigned char deskNo,
                                  unsigned char deskStation) override;
    void onPrivateRoomDisConnect(const std::string& message) override;

private:
    struct LoginEvents;
    struct RegistEvents;

    void registered(bool success, const std::string& message, const std::string& name, const std::string& digest);
    void loggedIn(bool success, const std::string& message);
    void lost(const std::string& message);
    void fail(const std::string& message);

    Status status_;
    OpenTable openTable_;
    std::unique_ptr<LoginEvents> loginEvents_;
    std::unique_ptr<RegistEvents> registEvents_;
    std::unique_ptr<QM::QMPlatformLogin> login_;
    std::unique_ptr<QM::QMPlatformRegist> regist_;
    QM::QMPrivateRoomFlow flow_{this};
    bool running_ = false;
    bool seated_ = false;
    int roomNumber_ = 0;
};

} // namespace velmora::desktop
