/*
 * Relays calls between the platform side and the room session without either calling the other
 * directly. Sit events go out to the registered observers, while connect requests go the other way
 * through a stored function.
 */
#include "platform/QMRoomSessionLink.h"

#include "engine/ClientContext.h"
#include "base/QMLog.h"

namespace QM {

QMRoomSessionLink* QMRoomSessionLink::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return &client->instance<QMRoomSessionLink>([] { return new QMRoomSessionLink(); },
                                                    [](QMRoomSessionLink* object) { delete object; });
    }
    static QMRoomSessionLink* instance = new QMRoomSessionLink();
    return instance;
}

bool QMRoomSessionLink::connectCurrentRoom()
{
    // Calling an empty std::function throws std::bad_function_call, so a missing connector is
    // reported as a plain false instead.
    if (!connector_) {
        QMLog::logWarning("QMRoomSessionLink: no room session to connect");
        return false;
    }
    // Copied: the connector may replace itself while it runs.
    const std::function<bool()> connector = connector_;
    return connector();
}

void QMRoomSessionLink::dispatchUserSit(const QMRoomSitAnswer* answer, const tagUserInfoStruct* user)
{
    // Both pointers are passed on unchecked, so each observer must handle null itself.
    observers_.dispatch([answer, user](IQMRoomSitObserver* o) { o->I_R_M_UserSit(answer, user); });
}

void QMRoomSessionLink::dispatchSitError(const std::string& message)
{
    observers_.dispatch([&message](IQMRoomSitObserver* o) { o->I_R_M_SitError(message); });
}

} // namespace QM
