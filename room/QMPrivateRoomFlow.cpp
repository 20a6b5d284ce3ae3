#include "room/QMPrivateRoomFlow.h"

#include "common/config/PlatformConfig.h"
#include "common/util/QMConverCode.h"
#include "common/http/QMHttpRequest.h"
#include "base/QMJson.h"
#include "base/QMLog.h"
#include "common/http/QMWebApi.h"
#include "engine/UserDefaults.h"
#include "platform/QMGameCreator.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "room/QMRoomMessages.h"

#include <rapidjson/document.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace QM {

namespace {

// Numbers of the web API arrive as JSON strings of decimal digits; JSON integers are taken as well. Anything else
// (a fraction, a sign alone, trailing letters, a value out of the 64-bit range) is no number.
std::optional<std::int64_t> readNumber(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd()) {
        return std::nullopt;
    }
    const rapidjson::Value& value = member->value;
    if (value.IsInt64()) {
        return value.GetInt64();
    }
    if (!value.IsString()) {
        return std::nullopt;
    }
    const char* first = value.GetString();
    const char* last = first + value.GetStringLength();
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint32_t> readU32(const rapidjson::Value& object, const char* key)
{
    const auto number = readNumber(object, key);
    if (!number || *number < 0 || *number > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*number);
}

std::optional<std::string> readText(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        return std::nullopt;
    }
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

void putU32(tagComRoomInfo& record, std::size_t offset, std::uint32_t value)
{
    // Little-endian, byte by byte: the record is packed and the offset is not aligned.
    auto* bytes = reinterpret_cast<unsigned char*>(&record) + offset;
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

} // namespace

QMPrivateRoomFlow::QMPrivateRoomFlow(IQMPrivateRoomFlow* owner) : owner_(owner), roomLogic_(this) {}

QMPrivateRoomFlow::~QMPrivateRoomFlow()
{
    QMHttpRequest::getInstance()->removeObserver(this);
    // roomLogic_'s destructor leaves the sessions' observer sets.
}

void QMPrivateRoomFlow::start()
{
    started_ = true;
    QMHttpRequest::getInstance()->addObserver(this);
}

void QMPrivateRoomFlow::stop()
{
    started_ = false;
    QMHttpRequest::getInstance()->removeObserver(this);
    endEntry();
}

void QMPrivateRoomFlow::endEntry()
{
    state_ = State::Idle;
    pendingChoice_ = 0;
    if (roomLogicStarted_) {
        roomLogicStarted_ = false;
        roomLogic_.stop();
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------------------------------

void QMPrivateRoomFlow::send(State state, const char* name, const std::string& url, const std::string& body)
{
    state_ = state;
    QMHttpRequest::getInstance()->request(name, QMHttpRequest::POST, url, body);
}

bool QMPrivateRoomFlow::requestCheck(int choice)
{
    if (!started_ || busy() || choice < kChoiceRooms || choice > kChoiceJoin) {
        return false;
    }
    pendingChoice_ = choice;
    const int uid = QMPlatformLogic::getInstance()->loginResult.userId;
    const QMHttpCall call = QMWebApi::wxIsUserInRoom(PlatformConfig::getWXIsUserInRoom(), uid);
    send(State::Checking, kCheckName, call.url, call.params);
    return true;
}

bool QMPrivateRoomFlow::requestCreate(int roundsOption, int dealerOption, int huOption)
{
    if (!started_ || busy() || roundsOption < 1 || roundsOption > 2 || dealerOption < 0 || dealerOption > 1 ||
        huOption < 0 || huOption > 1) {
        return false;
    }
    const int uid = QMPlatformLogic::getInstance()->loginResult.userId;
    const auto nameId = static_cast<int>(QMGameCreator::getInstance()->getCurrentGameNameID());
    // The same bits come back in the private-room record's game type: 0x10 the dealer rule, 0x01 the hu rule.
    const int gameSet = dealerOption * 16 + huOption;
    const QMHttpCall call =
        QMWebApi::wxUserOpenRoom(PlatformConfig::getWXUserOpenRoom(), uid, nameId, roundsOption, kUserNum, gameSet);
    send(State::Creating, kCreateName, call.url, call.params);
    return true;
}

bool QMPrivateRoomFlow::requestJoin(int number)
{
    if (!started_ || busy() || number < 0 || number > kMaxRoomNumber) {
        return false;
    }
    storeRoomNumber(number);
    const int uid = QMPlatformLogic::getInstance()->loginResult.userId;
    const QMHttpCall call = QMWebApi::wxUserEnterOpenRoom(PlatformConfig::getWXUserEnterOpenRoom(), uid, number);
    send(State::Joining, kJoinName, call.url, call.params);
    return true;
}

void QMPrivateRoomFlow::storeRoomNumber(std::int64_t number)
{
    if (number < 0 || number > kMaxRoomNumber) {
        return; // not a room number: the store keeps the last good one
    }
    roomNumber_ = static_cast<int>(number);
    engine::UserDefaults& store = engine::UserDefaults::shared();
    store.setInt(kRoomNumberKey, roomNumber_);
    store.flush();
    if (owner_ != nullptr) {
        owner_->onPrivateRoomNumberCallback(roomNumber_);
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Answers
// ---------------------------------------------------------------------------------------------------------------------

std::optional<QMPrivateRoomAnswer> QMPrivateRoomFlow::parseAnswer(const std::string& body)
{
    rapidjson::Document document;
    if (!QM::parseJson(document, body) || !document.IsObject()) {
        return std::nullopt;
    }
    QMPrivateRoomAnswer answer;
    const auto rs = readNumber(document, "rs");
    answer.rs = (rs && *rs == 1) ? 1 : 0;
    answer.msg = readText(document, "msg").value_or("");
    answer.id = readU32(document, "ID");
    answer.roomId = readU32(document, "RoomID");
    answer.nameId = readU32(document, "NameID");
    answer.password = readNumber(document, "Password");
    answer.serverIp = readText(document, "ServerIP");
    answer.socketPort = readNumber(document, "SocketPort");
    return answer;
}

std::optional<tagComRoomInfo> QMPrivateRoomFlow::roomRecord(const QMPrivateRoomAnswer& answer, bool readRoomId)
{
    if (!answer.id || !answer.nameId || !answer.serverIp || !answer.socketPort) {
        return std::nullopt;
    }
    const std::string& address = *answer.serverIp;
    if (address.empty() || address.size() > kMaxServerAddress || address.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    if (*answer.socketPort < 1 || *answer.socketPort > 65535) {
        return std::nullopt;
    }
    tagComRoomInfo record;
    std::memset(&record, 0, sizeof record);
    putU32(record, kRecordMarkOffset, 1);
    record.uNameID = *answer.nameId;
    record.uRoomID = readRoomId ? answer.roomId.value_or(0) : 0;
    record.serverPort = static_cast<std::int32_t>(*answer.socketPort);
    std::memcpy(record.serverAddress, address.data(), address.size()); // the terminator is the zeroed byte after it
    putU32(record, kRecordPrivateIdOffset, *answer.id);
    return record;
}

void QMPrivateRoomFlow::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    const char* expected = state_ == State::Checking   ? kCheckName
                           : state_ == State::Creating ? kCreateName
                           : state_ == State::Joining  ? kJoinName
                                                       : nullptr;
    if (!started_ || expected == nullptr || name != expected) {
        return;
    }
    const State state = state_;
    if (!succeeded) {
        QMLog::logWarning("%s: the request failed", name.c_str());
        answerFailed(QMRoomLogicBase::kConnectFailedText);
        return;
    }
    const auto answer = parseAnswer(data);
    if (!answer) {
        QMLog::logWarning("%s: the answer is no JSON object (%zu bytes)", name.c_str(), data.size());
        answerFailed(QMRoomLogicBase::kConnectFailedText);
        return;
    }
    // The answer names the room's address and number, not a secret, but nothing in it is needed in the log either.
    QMLog::logDebug("%s: rs=%d", name.c_str(), answer->rs);

    if (answer->rs != 1) {
        if (state == State::Checking) {
            const int choice = pendingChoice_;
            endEntry();
            if (owner_ != nullptr) {
                owner_->onPrivateRoomChoiceCallback(choice);
            }
        } else {
            answerFailed(QMConverCode::GB2312ToUtf8(answer->msg));
        }
        return;
    }
    // "WXIsUserInRoom" with rs 1: the player is still in a private room and goes straight back, whatever the choice.
    enterRoom(*answer, state);
}

void QMPrivateRoomFlow::answerFailed(const std::string& message)
{
    endEntry();
    if (owner_ != nullptr) {
        owner_->onPrivateRoomAnswerCallback(false, message);
    }
}

void QMPrivateRoomFlow::enterRoom(const QMPrivateRoomAnswer& answer, State request)
{
    // The join answer's "RoomID" is not read (the record's room ID stays 0) and its number is the one stored when the
    // request was sent; the check answer leaves the user table to the room login, which empties it anyway.
    const bool readRoomId = request != State::Joining;
    const bool emptyUsers = request != State::Checking;
    const bool storeNumber = request != State::Joining;
    const auto record = roomRecord(answer, readRoomId);
    if (!record) {
        const unsigned int roomID = readRoomId ? answer.roomId.value_or(0) : 0;
        QMLog::logWarning("private room answer: no usable room address, port or id");
        endEntry();
        if (owner_ != nullptr) {
            owner_->onPrivateRoomLoginCallback(false, QMRoomLogicBase::kConnectFailedText, roomID);
        }
        return;
    }
    state_ = State::Entering;
    if (owner_ != nullptr) {
        owner_->onPrivateRoomAnswerCallback(true, QMConverCode::GB2312ToUtf8(answer.msg));
    }
    if (state_ != State::Entering) {
        return; // the owner stopped the flow from its callback
    }
    if (storeNumber && answer.password) {
        storeRoomNumber(*answer.password);
        if (state_ != State::Entering) {
            return;
        }
    }
    if (emptyUsers) {
        QMUserInfoModule::getInstance()->clear();
    }
    privateRoomId_ = *answer.id;
    QMRoomInfoModule::getInstance()->addRoom(&*record);
    roomLogicStarted_ = true;
    roomLogic_.start();
    // Refusals come back through onRoomLoginCallback, also from inside this call.
    roomLogic_.requestLogin(record->uRoomID);
}

// ---------------------------------------------------------------------------------------------------------------------
// The room entry
// ---------------------------------------------------------------------------------------------------------------------

void QMPrivateRoomFlow::onRoomLoginCallback(bool success, const std::string& message, unsigned int roomID)
{
    if (state_ != State::Entering) {
        return;
    }
    if (success) {
        MSG_GR_S_EnterOpenRoom enter{};
        enter.dwRoomID = privateRoomId_;
        QMRoomLogic::getInstance()->sendData(RoomMsg::kMainGetRoom, RoomMsg::kAssWeiXinGetRoom, &enter, sizeof enter);
    } else {
        endEntry();
    }
    if (owner_ != nullptr) {
        owner_->onPrivateRoomLoginCallback(success, message, roomID);
    }
}

void QMPrivateRoomFlow::onRoomSitCallback(bool success, const std::string& message, unsigned int roomID,
                                          unsigned char deskNo, unsigned char deskStation)
{
    if (state_ != State::Entering) {
        return;
    }
    // The job is done either way: seated, the table takes over the room session; refused, the caller decides
    // whether to leave the room.
    endEntry();
    if (owner_ != nullptr) {
        owner_->onPrivateRoomSitCallback(success, message, roomID, deskNo, deskStation);
    }
}

void QMPrivateRoomFlow::onRoomQueueSitCallback(bool success, const std::string& message, unsigned int roomID,
                                               unsigned char deskNo)
{
    // A private room has no queue; a queue refusal still ends the entry the way a sit refusal does.
    if (state_ != State::Entering || success) {
        return;
    }
    endEntry();
    if (owner_ != nullptr) {
        owner_->onPrivateRoomSitCallback(false, message, roomID, deskNo, kInvalidDeskStation);
    }
}

void QMPrivateRoomFlow::onRoomDisConnect(const std::string& message)
{
    if (state_ != State::Entering) {
        return;
    }
    endEntry();
    if (owner_ != nullptr) {
        owner_->onPrivateRoomDisConnect(message);
    }
}

} // namespace QM
