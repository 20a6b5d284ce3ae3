#pragma once
// QMRoomSessionLink: the seam between the platform side and the room session.
//
// The platform library is built before the room library and cannot call it; the room session calls this link
// instead. It carries what the platform's room-list request object (QMPlatformRoomList) needs of the room session:
//
//   - the sit events: the room session calls dispatchUserSit / dispatchSitError at the point where it raises
//     I_R_M_UserSit / I_R_M_SitError on its room observers (after its game observers), with the same arguments;
//   - the room connect: the room session installs a connector when it is made; connectCurrentRoom() runs it (the
//     room session connects to the room it has chosen as current: its serverAddress and serverPort).
//
// Observers follow the sessions' deferred protocol (QMDeferredObserverSet): one added during a dispatch hears the
// next one; one removed during a dispatch hears nothing more.
//
// Thread safety: UI thread only. Lifetime: a process-wide singleton, made on first use, never destroyed (in
// a client context, engine::ClientContext, the client's own, destroyed with it).

#include "network/QMDeferredObserverSet.h"
#include "platform/QMComRecords.h"

#include <cstdint>
#include <functional>
#include <string>

namespace QM {

// The parts of the room server's sit answer (tagMSG_GR_R_UserSit: user id at 0, desk at 5, seat at 6) that the
// platform side reads.
struct QMRoomSitAnswer
{
    std::int32_t userId = 0;
    std::uint8_t deskNo = kInvalidDeskNo;
    std::uint8_t deskStation = kInvalidDeskStation;
};

// The room events a platform request object hears. Pointers are valid only during the call.
class IQMRoomSitObserver
{
public:
    // A sit answer; `answer` or `user` (the user's table record) may be null.
    virtual void I_R_M_UserSit(const QMRoomSitAnswer* answer, const tagUserInfoStruct* user) = 0;
    // A sit error with its text (UTF-8).
    virtual void I_R_M_SitError(const std::string& message) = 0;

protected:
    IQMRoomSitObserver() = default;
    IQMRoomSitObserver(const IQMRoomSitObserver&) = default;
    IQMRoomSitObserver& operator=(const IQMRoomSitObserver&) = default;
    ~IQMRoomSitObserver() = default;
};

class QMRoomSessionLink
{
public:
    static QMRoomSessionLink* getInstance();

    QMRoomSessionLink(const QMRoomSessionLink&) = delete;
    QMRoomSessionLink& operator=(const QMRoomSessionLink&) = delete;

    // --- Used by the platform side ----------------------------------------------------------------------------
    void addSitObserver(IQMRoomSitObserver* observer) { observers_.addObserver(observer); }
    void removeSitObserver(IQMRoomSitObserver* observer) { observers_.removeObserver(observer); }
    bool isSitObserver(IQMRoomSitObserver* observer) const { return observers_.isObserver(observer); }
    // Connects the room session to its current room. False when no room session has installed a connector, or
    // the connector refused (no current room).
    bool connectCurrentRoom();

    // --- Used by the room session -----------------------------------------------------------------------------
    // The room session's connect to its current room (QMRoomLogic::connect(room serverAddress, serverPort)); it
    // returns the connect's result, false when there is no current room. An empty connector uninstalls.
    void setRoomConnector(std::function<bool()> connector) { connector_ = std::move(connector); }
    bool hasRoomConnector() const { return static_cast<bool>(connector_); }
    void dispatchUserSit(const QMRoomSitAnswer* answer, const tagUserInfoStruct* user);
    void dispatchSitError(const std::string& message);

private:
    QMRoomSessionLink() = default;

    QMDeferredObserverSet<IQMRoomSitObserver*> observers_;
    std::function<bool()> connector_;
};

} // namespace QM
