#include "platform/QMPlatformLogic.h"

#include "engine/ClientContext.h"
#include "common/config/PlatformConfig.h"
#include "common/util/QMConverCode.h"
#include "base/QMLog.h"
#include "common/config/QMSettings.h"
#include "network/QMSocketMessage.h"
#include "network/QMSocketProtocolData.h"
#include "platform/QMGameCreator.h"
#include "platform/QMGamesInfoModule.h"
#include "platform/QMRoomInfoModule.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string.h>
#include <string_view>

namespace QM {

namespace {

// Placeholders of the login's machine fields: settings whose defaults are the values agreed with the server.
constexpr QMSettings::Name kMachineCodeSetting{"machine_code", "VELMORA_MACHINE_CODE"};
constexpr QMSettings::Name kCpuIdSetting{"cpu_id", "VELMORA_CPU_ID"};
constexpr QMSettings::Name kHardIdSetting{"hard_id", "VELMORA_HARD_ID"};
constexpr const char* kDefaultMachineCode = "100000001";
constexpr const char* kDefaultCpuId = "200000002";
constexpr const char* kDefaultHardId = "3000003";

// A placeholder is a short run of digits (it must fit its field with the terminator).
QMSettings::TextCheck digitsUpTo(std::size_t maxLength)
{
    return [maxLength](std::string_view v) {
        return !v.empty() && v.size() <= maxLength &&
               std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
}

std::int32_t agentNumber(const std::string& agent)
{
    // Decimal text-to-integer conversion: leading digits (with an optional sign) count, anything else gives 0.
    std::int32_t value = 0;
    const char* first = agent.data();
    const char* last = first + agent.size();
    while (first != last && (*first == ' ' || *first == '\t')) {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
    }
    auto [end, ec] = std::from_chars(first, last, value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

} // namespace

QMPlatformLogic* QMPlatformLogic::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return &client->instance<QMPlatformLogic>([] { return new QMPlatformLogic(); },
                                                  [](QMPlatformLogic* object) { delete object; });
    }
    static QMPlatformLogic* instance = new QMPlatformLogic();
    return instance;
}

QMPlatformLogic::QMPlatformLogic() : socket_(std::make_unique<QMSocketLogic>(this, kConnectionTag)) {}

std::int32_t QMPlatformLogic::checkCodeOf(std::uint32_t seed, std::int64_t key, std::int64_t divisor)
{
    // The server's rule, in signed 64-bit arithmetic. The subtraction wraps (done unsigned) so that no key makes it
    // overflow; the divisor is positive by the settings' own check, and 1 stands in should it ever not be.
    const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)) -
                                                      static_cast<std::uint64_t>(key));
    const std::int64_t quotient = difference / (divisor > 0 ? divisor : 1);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(quotient) & 0xFFFFFFFFu));
}

// =====================================================================================================================
// Requests
// =====================================================================================================================

bool QMPlatformLogic::connect()
{
    QMRoomInfoModule::getInstance()->clear();
    QMGamesInfoModule::getInstance()->clear();
    serverAddress_ = getPlatformServerAddress();
    serverPort_ = getPlatformServerPort();
    socket_->openWithIp(serverAddress_, serverPort_);
    return true;
}

void QMPlatformLogic::close()
{
    connected_ = false;
    PlatformConfig::clearWebSessionToken(); // the session, and its web credential, end here
    socket_->close();
}

bool QMPlatformLogic::isConnect() const
{
    return socket_->connected() && connected_;
}

int QMPlatformLogic::login(const std::string& name, const std::string& password, std::uint32_t /*gameNameId*/)
{
    const QMSettings& settings = QMSettings::getInstance();
    MSG_GP_S_LoginByName request;
    std::memset(&request, 0, sizeof request);
    request.uVersion = 4;
    setRecordText(request.szName, QMConverCode::Utf8ToGB2312(name));
    setRecordText(request.szClientToken, getClientToken());
    setRecordText(request.szMD5Pass, password);
    setRecordText(request.szMachineCode, settings.getString(kMachineCodeSetting, kDefaultMachineCode,
                                                            digitsUpTo(sizeof request.szMachineCode - 1)));
    setRecordText(request.szCPUID,
                  settings.getString(kCpuIdSetting, kDefaultCpuId, digitsUpTo(sizeof request.szCPUID - 1)));
    setRecordText(request.szHardID,
                  settings.getString(kHardIdSetting, kDefaultHardId, digitsUpTo(sizeof request.szHardID - 1)));
    setRecordText(request.szIDCardNo, "*");
    setRecordText(request.szMobileVCode, "*");
    request.iClientFixed = getClientFixed();
    request.iUserID = -1;
    const int sent = sendData(PlatformMsg::kMainLogin, PlatformMsg::kAssLoginByName, &request, sizeof request);
    // The record holds the token and the digest: it does not outlive the send.
    ::explicit_bzero(&request, sizeof request);
    return sent;
}

int QMPlatformLogic::regist(std::uint8_t kind, std::uint32_t /*gameNameId*/, const std::string& serial,
                            const std::string& name, const std::string& password, const std::string& agent)
{
    tagMSG_GP_SR_Register request;
    std::memset(&request, 0, sizeof request);
    request.bRegisterFlag = 1;
    request.bRegisterKind = kind;
    setRecordText(request.szSerialNumber, serial);
    setRecordText(request.szName, QMConverCode::Utf8ToGB2312(name));
    setRecordText(request.szMD5Pass, password);
    request.iResultValue = 0;
    request.iAgentID = agentNumber(agent);
    const int sent = sendData(PlatformMsg::kMainRegister, PlatformMsg::kAssRegister, &request, sizeof request);
    ::explicit_bzero(&request, sizeof request);
    return sent;
}

int QMPlatformLogic::getRoomList(std::uint32_t kindId, std::uint32_t nameId)
{
    QMRoomInfoModule::getInstance()->clear();
    MSG_GP_S_GetRoomList request{kindId, nameId};
    return sendData(PlatformMsg::kMainList, PlatformMsg::kAssListRoom, &request, sizeof request);
}

int QMPlatformLogic::sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t length)
{
    return socket_->send(mainId, assistantId, QMSocketProtocolData::platformCheckCode().load(), body, length);
}

int QMPlatformLogic::sendData(std::uint32_t mainId, std::uint32_t assistantId, const void* body, std::size_t length,
                              QMSocketLogic::Selector selector)
{
    const int sent = sendData(mainId, assistantId, body, length);
    addEventSelector(mainId, assistantId, std::move(selector));
    return sent;
}

void QMPlatformLogic::addEventSelector(std::uint32_t mainId, std::uint32_t assistantId,
                                       QMSocketLogic::Selector selector)
{
    socket_->addEventSelector(mainId, assistantId, std::move(selector));
}

void QMPlatformLogic::removeEventSelector(std::uint32_t mainId, std::uint32_t assistantId)
{
    socket_->removeEventSelector(mainId, assistantId);
}

void QMPlatformLogic::heartBeat(float /*dt*/)
{
    if (isConnect()) {
        socket_->heartBeat(PlatformMsg::kMainConnect, PlatformMsg::kAssHeartBeat,
                           QMSocketProtocolData::platformCheckCode().load());
        ++missedHeartbeats_;
    }
    if (missedHeartbeats_ >= kMaxMissedHeartbeats) {
        QMLog::logWarning("QMPlatformLogic: %d heartbeats unanswered, closing the platform connection",
                          missedHeartbeats_);
        missedHeartbeats_ = 0;
        close();
    }
}

// =====================================================================================================================
// The dispatch table (every message that no selector took)
// =====================================================================================================================

// Every message the session reads, and what its body must be. The first row that matches a message's ids is its row
// (kAnyId matches every value); a message without a row, or whose body its row refuses, is ignored.
QMDispatchTable<QMPlatformLogic> QMPlatformLogic::routes()
{
    namespace M = PlatformMsg;
    using P = QMPlatformLogic;
    using B = QMBodyRule;
    using Count = tagDL_GP_RoomListPeoCountStruct;
    // {main id, assistant id, handle code, body rule, handler}
    static constexpr QMMessageRoute<P> kRoutes[] = {
        // Probes are answered by the reader: one that gets here is ignored.
        {M::kMainConnect, M::kAssProbe, kAnyId, B::any(), nullptr},
        {M::kMainConnect, M::kAssHeartBeat, kAnyId, B::any(), &P::onHeartBeatAnswer},
        {M::kMainConnect, kAnyId, kAnyId, B::exactly<tagNetConnectMessage>(), &P::H_P_M_Connect},
        {M::kMainRegister, kAnyId, kAnyId, B::exactly<tagMSG_GP_SR_Register>(), &P::H_P_M_Regist},
        // A login that succeeds carries the user's record; a refusal may carry any body.
        {M::kMainLogin, M::kAssLoginResult, M::kHandleLoginSuccess, B::exactly<MSG_GP_R_LoginResult>(),
         &P::H_P_M_Login},
        {M::kMainLogin, M::kAssLoginResult, kAnyId, B::any(), &P::H_P_M_Login},
        {M::kMainLogin, M::kAssLoginResult2, M::kHandleLoginSuccess, B::exactly<MSG_GP_R_LoginResult>(),
         &P::H_P_M_Login},
        {M::kMainLogin, M::kAssLoginResult2, kAnyId, B::any(), &P::H_P_M_Login},
        // Lists: a trailing partial record is left unread.
        {M::kMainList, M::kAssListKind, kAnyId, B::records<tagComKindInfo>(), &P::H_P_M_ListKind},
        {M::kMainList, M::kAssListName, kAnyId, B::records<tagComNameInfo>(), &P::H_P_M_ListName},
        {M::kMainList, M::kAssListRoom, kAnyId, B::records<tagComRoomInfo>(0, kRoomListPrefixBytes),
         &P::H_P_M_ListRoom},
        {M::kMainList, M::kAssListPeopleCount, M::kHandleRoomPeopleCount, B::records<Count>(1),
         &P::H_P_M_ListRoomUserCount},
        {M::kMainList, M::kAssListPeopleCount, kAnyId, B::records<Count>(1), &P::H_P_M_ListGameUserCount},
        {M::kMainList, M::kAssRoomPassword, kAnyId, B::exactly<MSG_GP_S_C_CheckRoomPasswd>(),
         &P::H_P_M_ListRoomPassword},
        {M::kMainMessage, M::kAssNewsSys, kAnyId, B::atLeast(kMinTalkBodyBytes), &P::H_P_M_Message},
        {M::kMainLoginUsers, kAnyId, kAnyId, B::exactly<MSG_GP_R_LoginUsers>(), &P::H_P_M_LoginUsers},
        // Props: the client does nothing with them.
        {M::kMainProp, kAnyId, kAnyId, B::any(), nullptr},
    };
    return kRoutes;
}

void QMPlatformLogic::onSocketMessage(QMSocketMessage* message)
{
    if (message != nullptr) {
        dispatch<QMPlatformLogic>(*this, routes(), *message);
    }
}

// =====================================================================================================================
// Handlers
// =====================================================================================================================

// Heartbeat answer, 1/2: one heartbeat less is missing.
void QMPlatformLogic::onHeartBeatAnswer(QMSocketMessage& /*message*/)
{
    --missedHeartbeats_;
}

// Connect message, tagNetConnectMessage: the seed of the check code.
void QMPlatformLogic::H_P_M_Connect(QMSocketMessage& message)
{
    const auto connect = recordOf<tagNetConnectMessage>(message);
    QMSocketProtocolData::platformCheckCode().store(checkCodeOf(connect.seed, getSecrectKey(), getCheckDivisor()));
    connected_ = true;
    dispatchMessage([](IPlatformMessageDelegate* o) { o->I_P_M_Connect(true); });
}

// Registration reply, tagMSG_GP_SR_Register; the handle code is the result.
void QMPlatformLogic::H_P_M_Regist(QMSocketMessage& message)
{
    tagMSG_GP_SR_Register reply = recordOf<tagMSG_GP_SR_Register>(message);
    const unsigned handleCode = message.messageHead.bHandleCode;
    dispatchMessage([&reply, handleCode](IPlatformMessageDelegate* o) { o->I_P_M_Regist(&reply, handleCode); });
    ::explicit_bzero(&reply, sizeof reply); // it carries a password digest
}

// Login reply, 100/5 or 100/6. Handle code 1: the body is the user's MSG_GP_R_LoginResult; any other: a refusal.
void QMPlatformLogic::H_P_M_Login(QMSocketMessage& message)
{
    const unsigned handleCode = message.messageHead.bHandleCode;
    loggedIn_ = handleCode == PlatformMsg::kHandleLoginSuccess;
    if (loggedIn_) {
        loginResult = recordOf<MSG_GP_R_LoginResult>(message);
        // The web API's credential for this session: held by the web sender's configuration only, not in the record.
        PlatformConfig::setWebSessionToken(recordText(loginResult.szWebSession));
        ::explicit_bzero(loginResult.szWebSession, sizeof loginResult.szWebSession);
    }
    const bool success = loggedIn_;
    dispatchMessage([success, handleCode](IPlatformMessageDelegate* o) { o->I_P_M_Login(success, handleCode); });
}

// Game kinds: n × tagComKindInfo.
void QMPlatformLogic::H_P_M_ListKind(QMSocketMessage& message)
{
    const std::size_t count = recordCount<tagComKindInfo>(message);
    for (std::size_t i = 0; i < count; ++i) {
        const tagComKindInfo kind = recordAt<tagComKindInfo>(message, i * sizeof(tagComKindInfo));
        QMGamesInfoModule::getInstance()->addGameKind(&kind);
    }
}

// Game names: n × tagComNameInfo; handle code 10 marks the last packet.
void QMPlatformLogic::H_P_M_ListName(QMSocketMessage& message)
{
    const std::size_t count = recordCount<tagComNameInfo>(message);
    for (std::size_t i = 0; i < count; ++i) {
        const tagComNameInfo name = recordAt<tagComNameInfo>(message, i * sizeof(tagComNameInfo));
        QMGamesInfoModule::getInstance()->addGameName(&name);
        QMGameCreator::getInstance()->setGameKindId(name.uNameID, name.uKindID);
    }
    if (message.messageHead.bHandleCode == PlatformMsg::kHandleLastPacket) {
        dispatchMessage([](IPlatformMessageDelegate* o) { o->I_P_M_GameList(); });
    }
}

// Rooms: kRoomListPrefixBytes (not read), then n × tagComRoomInfo; handle code 10 marks the last packet.
void QMPlatformLogic::H_P_M_ListRoom(QMSocketMessage& message)
{
    const std::size_t count = recordCount<tagComRoomInfo>(message, kRoomListPrefixBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const tagComRoomInfo room =
            recordAt<tagComRoomInfo>(message, kRoomListPrefixBytes + i * sizeof(tagComRoomInfo));
        QMRoomInfoModule::getInstance()->addRoom(&room);
    }
    if (message.messageHead.bHandleCode == PlatformMsg::kHandleLastPacket) {
        dispatchMessage([](IPlatformMessageDelegate* o) { o->I_P_M_RoomList(); });
    }
}

// People counts of rooms (handle code 0): n × tagDL_GP_RoomListPeoCountStruct. Counts of rooms that are not in the
// room table are skipped.
void QMPlatformLogic::H_P_M_ListRoomUserCount(QMSocketMessage& message)
{
    constexpr std::size_t kRecord = sizeof(tagDL_GP_RoomListPeoCountStruct);
    const std::size_t count = recordCount<tagDL_GP_RoomListPeoCountStruct>(message);
    for (std::size_t i = 0; i < count; ++i) {
        const auto record = recordAt<tagDL_GP_RoomListPeoCountStruct>(message, i * kRecord);
        tagComRoomInfo* room = QMRoomInfoModule::getInstance()->findRoom(record.uID);
        if (room == nullptr) {
            continue;
        }
        room->peopleCount = record.uCount;
        room->peopleCount2 = record.uCount2;
        dispatchMessage([&record](IPlatformMessageDelegate* o) {
            o->I_P_M_RoomUserCount(record.uID, record.uCount, record.uCount2);
        });
    }
}

// People counts of games (handle code not 0): n × tagDL_GP_RoomListPeoCountStruct, each passed on.
void QMPlatformLogic::H_P_M_ListGameUserCount(QMSocketMessage& message)
{
    constexpr std::size_t kRecord = sizeof(tagDL_GP_RoomListPeoCountStruct);
    const std::size_t count = recordCount<tagDL_GP_RoomListPeoCountStruct>(message);
    for (std::size_t i = 0; i < count; ++i) {
        auto record = recordAt<tagDL_GP_RoomListPeoCountStruct>(message, i * kRecord);
        dispatchMessage([&record](IPlatformMessageDelegate* o) { o->I_P_M_GameUserCount(&record); });
    }
}

// Room password answer, MSG_GP_S_C_CheckRoomPasswd.
void QMPlatformLogic::H_P_M_ListRoomPassword(QMSocketMessage& message)
{
    auto answer = recordOf<MSG_GP_S_C_CheckRoomPasswd>(message);
    dispatchMessage([&answer](IPlatformMessageDelegate* o) { o->I_P_M_RoomPassword(&answer); });
}

// System news, MSG_GR_RS_NormalTalk with its text at offset 18 (the body holds at least its first byte). The observers
// get a zero-filled copy with the text terminated inside the body and the field, so nothing beyond what the server
// sent is read as text.
void QMPlatformLogic::H_P_M_Message(QMSocketMessage& message)
{
    MSG_GR_RS_NormalTalk news = recordOf<MSG_GR_RS_NormalTalk>(message);
    news.szMessage[sizeof news.szMessage - 1] = '\0';
    dispatchMessage([&news](IPlatformMessageDelegate* o) { o->I_P_M_NewsSys(&news); });
}

// Users online, MSG_GP_R_LoginUsers.
void QMPlatformLogic::H_P_M_LoginUsers(QMSocketMessage& message)
{
    const std::uint32_t count = recordOf<MSG_GP_R_LoginUsers>(message).uCount;
    QMRoomInfoModule::getInstance()->setOnlineUserCount(count);
    dispatchMessage([count](IPlatformMessageDelegate* o) { o->I_P_M_LoginUsers(count); });
}

// =====================================================================================================================
// Connection events
// =====================================================================================================================

void QMPlatformLogic::onConnected(bool /*connected*/, emSocketStatus status)
{
    // Only failed attempts reach here; the connected flag stays as it was.
    const bool success = status == SocketStatus_Connected;
    dispatchMessage([success](IPlatformMessageDelegate* o) { o->I_P_M_Connect(success); });
}

void QMPlatformLogic::onDisConnect()
{
    // The logged-in flag and loginResult stay: a screen that reconnects may still read them. The web credential
    // ends with the session.
    connected_ = false;
    PlatformConfig::clearWebSessionToken();
    dispatchMessage([](IPlatformMessageDelegate* o) { o->I_P_M_DisConnect(); });
}

} // namespace QM
