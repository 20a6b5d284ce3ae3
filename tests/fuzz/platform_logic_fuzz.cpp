// Fuzz target for the platform session's received-message dispatch (QMPlatformLogic::onSocketMessage) and the
// request objects that observe it.
//
// Input layout:
//   byte 0        main id: one of 1, 99, 100, 101, 103, 119, 140, 150 (byte 0 mod 8) ...
//   byte 1        ... unless bit 0 is set: then bytes 2-5 are the main id (little-endian), any value; bit 1: the
//                 connection is then lost (onDisConnect); bit 2: a connect attempt then fails (onConnected)
//   bytes 6-9     assistant id (little-endian)
//   bytes 10-13   handle code (little-endian)
//   bytes 14-     the body (cut to the 4096 bytes a record holds)
//
// Checked: no crash, hang, leak or undefined behaviour for any message; the stored tables never hold more records
// than the body holds whole ones, and only the list of its own pair fills a table; the user's record, the online
// count and the check code change only on a message of the right pair and size; the observers only see terminated
// texts.

#include "common/config/PlatformConfig.h"
#include "network/QMSocketMessage.h"
#include "network/QMSocketProtocolData.h"
#include "platform/QMGameCreator.h"
#include "platform/QMGamesInfoModule.h"
#include "platform/QMPlatformGameList.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMPlatformLogin.h"
#include "platform/QMPlatformRegist.h"
#include "platform/QMPlatformRoomList.h"
#include "platform/QMRoomInfoModule.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::uint32_t readLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A screen behind every request object: touches every text it is given, so a text read past its end shows up.
class Screen final : public QM::IQMPlatformLogin,
                     public QM::IQMPlatformRegist,
                     public QM::IQMPlatformGameList,
                     public QM::IQMPlatformRoomList
{
public:
    std::size_t bytes = 0;
    void onPlatformDisConnectCallback(const std::string& m) override { touch(m); }
    void onPlatformNewsCallback(const std::string& m) override { touch(m); }
    void onPlatformLoginCallback(bool, const std::string& m, const std::string& n, const std::string& p) override
    {
        touch(m);
        touch(n);
        touch(p);
    }
    void onPlatformRegistCallback(bool, bool, const std::string& m, const std::string& n, const std::string& p,
                                  const std::string& a, int) override
    {
        touch(m);
        touch(n);
        touch(p);
        touch(a);
    }
    void onPlatformGameListCallback(bool, const std::string& m) override { touch(m); }
    void onPlatformRoomListCallback(bool, const std::string& m) override { touch(m); }

private:
    void touch(const std::string& text)
    {
        for (char c : text) {
            bytes += static_cast<unsigned char>(c);
        }
    }
};

struct World
{
    Screen screen;
    std::unique_ptr<QM::QMPlatformLogin> login = std::make_unique<QM::QMPlatformLogin>(&screen);
    std::unique_ptr<QM::QMPlatformRegist> regist = std::make_unique<QM::QMPlatformRegist>(&screen);
    std::unique_ptr<QM::QMPlatformGameList> games = std::make_unique<QM::QMPlatformGameList>(&screen);
    std::unique_ptr<QM::QMPlatformRoomList> rooms = std::make_unique<QM::QMPlatformRoomList>(&screen);

    World()
    {
        QM::QMGameCreator::getInstance()->addGame(10100104, QM::QMGameCreator::GAMETYPE_CARD, {});
        login->start();
        regist->start();
        games->start();
        rooms->start();
    }
};

constexpr std::uint32_t kMains[8] = {1, 99, 100, 101, 103, 119, 140, 150};

// A broken rule of the session is a finding: stop here so that the fuzzer keeps the input.
void require(bool rule)
{
    if (!rule) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World* world = new World(); // the session is a singleton; so are its observers here
    (void)world;
    if (size < 14) {
        return 0;
    }
    std::uint32_t mainId = kMains[data[0] % 8];
    if ((data[1] & 1) != 0) {
        mainId = readLe32(data + 2);
    }
    QM::tagNetMessageHead head;
    head.bMainID = mainId;
    head.bAssistantID = readLe32(data + 6);
    head.bHandleCode = readLe32(data + 10);
    const std::size_t bodyLength = std::min<std::size_t>(size - 14, QM::NetLimits::kMaxRecvBodyBytes);
    head.uTotalSize = static_cast<std::uint32_t>(bodyLength + QM::NetLimits::kHeadBytes);

    static auto* record = static_cast<QM::QMSocketMessage*>(std::calloc(1, sizeof(QM::QMSocketMessage)));
    std::memset(record, 0, sizeof(QM::QMSocketMessage));
    if (!record->setMessage(head, data + 14, bodyLength)) {
        return 0;
    }
    record->status = QM::SocketStatus_Message;

    QM::QMPlatformLogic* session = QM::QMPlatformLogic::getInstance();
    QM::QMRoomInfoModule* rooms = QM::QMRoomInfoModule::getInstance();
    QM::QMGamesInfoModule* games = QM::QMGamesInfoModule::getInstance();
    QM::MSG_GP_R_LoginResult userBefore;
    std::memcpy(&userBefore, &session->loginResult, sizeof userBefore);
    const std::uint32_t onlineBefore = rooms->getOnlineUserCount();
    const std::int32_t checkCodeBefore = QM::QMSocketProtocolData::PlatformCheckCode.load();

    session->onSocketMessage(record);
    if ((data[1] & 2) != 0) {
        session->onDisConnect();
    }
    if ((data[1] & 4) != 0) {
        session->onConnected(false, QM::SocketStatus_Error);
    }

    const std::uint8_t* body = data + 14;
    const bool list = mainId == 101;
    const std::uint32_t assistantId = head.bAssistantID;
    // Tables start each input empty: whatever they hold came from this message.
    const std::size_t wholeRooms = bodyLength >= 8 ? (bodyLength - 8) / sizeof(QM::tagComRoomInfo) : 0;
    require(rooms->getRoomCount() <= (list && assistantId == 3 ? wholeRooms : 0));
    require(games->getGameKindCount() <= (list && assistantId == 1 ? bodyLength / sizeof(QM::tagComKindInfo) : 0));
    require(static_cast<std::size_t>(games->getGameNameCount()) <=
            (list && assistantId == 2 ? bodyLength / sizeof(QM::tagComNameInfo) : 0));

    const bool loginStored = mainId == 100 && (assistantId == 5 || assistantId == 6) && head.bHandleCode == 1 &&
                             bodyLength == sizeof(QM::MSG_GP_R_LoginResult);
    if (loginStored) {
        // The record as it came, but for the web session token: that is held by PlatformConfig alone.
        QM::MSG_GP_R_LoginResult expected;
        std::memcpy(&expected, body, sizeof expected);
        // A disconnect in the same input ends the session and its token.
        require(QM::PlatformConfig::webSessionToken() ==
                ((data[1] & 2) != 0 ? std::string() : std::string(QM::recordText(expected.szWebSession))));
        std::memset(expected.szWebSession, 0, sizeof expected.szWebSession);
        require(std::memcmp(&session->loginResult, &expected, sizeof expected) == 0);
    } else {
        require(std::memcmp(&session->loginResult, &userBefore, sizeof userBefore) == 0);
    }

    const bool onlineStored = mainId == 119 && bodyLength == 4;
    require(rooms->getOnlineUserCount() == (onlineStored ? readLe32(body) : onlineBefore));

    const bool connectMessage = mainId == 1 && assistantId != 1 && assistantId != 2 && bodyLength == 8;
    require(QM::QMSocketProtocolData::PlatformCheckCode.load() ==
            (connectMessage
                 ? QM::QMPlatformLogic::checkCodeOf(readLe32(body + 4), QM::getSecrectKey(), QM::getCheckDivisor())
                 : checkCodeBefore));

    // Empty the tables so that memory stays bounded across runs.
    rooms->clear();
    games->clear();
    return 0;
}
