// The platform news that an operator or the settings push to every player.

#include "server/platform/PlatformServer.h"

#include "base/QMLog.h"
#include "platform/QMPlatformMessages.h"
#include "server/core/TextCodec.h"
#include "server/net/ClientLink.h"

namespace velmora::server {

// Returns the number of players it was sent to. A send may close a slow link, but its onClosed
// comes later from the queue, so sessions_ does not change during the loop.
int PlatformServer::pushNews(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    QM::MSG_GR_RS_NormalTalk talk{};
    QM::setRecordText(talk.szMessage, TextCodec::gbkForField(text, sizeof talk.szMessage));
    talk.iLength = static_cast<std::uint16_t>(QM::recordText(talk.szMessage).size());
    int sent = 0;
    for (auto& [id, session] : sessions_) {
        if (session.user != 0 && session.link && session.link->isOpen()) {
            session.link->send(QM::PlatformMsg::kMainMessage, QM::PlatformMsg::kAssNewsSys, 0, &talk, sizeof talk);
            ++sent;
        }
    }
    QM::QMLog::logInfo("platform: news to %d player(s)", sent);
    return sent;
}

// Each timer fires once and then sets the next. The text is read from the settings again at each
// push, and the chain ends as soon as the text is empty or the interval is not positive.
void PlatformServer::scheduleNewsPush()
{
    const LobbyConfig& lobby = context_.config.lobby;
    if (lobby.newsPush.empty() || lobby.newsPushInterval.count() <= 0) {
        return;
    }
    context_.timers.after(lobby.newsPushInterval, [this] {
        pushNews(context_.config.lobby.newsPush);
        scheduleNewsPush();
    });
}

} // namespace velmora::server
