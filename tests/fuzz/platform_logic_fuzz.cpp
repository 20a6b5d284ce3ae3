// Fuzz target for the platform session's received-message dispatch (QMPlatformLogic::onSocketMessage) and the
// request objects that observe it.
//
// Input layout:
//   byte 0        main id: one of 1, 99, 100, 101, 103, 119, 140, 150 (byte 0 mod 8) ...
//   byte 1        ... unless bit 0 is set: then bytes 2-5 are the main id (little-endian), any value
//   bytes 6-9     assistant id (little-endian)
//   bytes 10-13   handle code (little-endian)
//   bytes 14-     the body (cut to the 4096 bytes a record holds)
//
// Checked: no crash, hang, leak or undefined behaviour for any message; the stored tables only ever hold whole
// records; the observers only see terminated texts.

#include "network/QMSocketMessage.h"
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
    QM::QMPlatformLogic::getInstance()->onSocketMessage(record);

    // The tables keep whole records only; empty them so that memory stays bounded across runs.
    QM::QMRoomInfoModule::getInstance()->clear();
    QM::QMGamesInfoModule::getInstance()->clear();
    return 0;
}
