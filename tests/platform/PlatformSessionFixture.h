#pragma once
// A fixture for the platform session's suites: the session singleton talks to a ScriptedPeer over loopback (the
// deployment settings point the platform host and port at the peer), frames run on the manual clock, and a
// recorder observes the session's events.
//
// The session is a process-wide singleton: each case starts from a closed session with no check code, and ends by
// closing it again and dropping its observers.

#include "network/QMSocketProtocolData.h"
#include "platform/IPlatformMessageDelegate.h"
#include "platform/QMGameCreator.h"
#include "platform/QMGamesInfoModule.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "tests/support/SettingsEnvironment.h"
#include "tests/support/FrameStepper.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test::platform {

using Bytes = std::vector<std::uint8_t>;

// Every event the session raised, as text ("Connect(1)", "Login(0,3)", "RoomUserCount(5,10,2)").
class Recorder final : public QM::IPlatformMessageDelegate
{
public:
    std::vector<std::string> events;
    std::function<void(const std::string&)> onEvent;
    std::vector<std::string> news;
    std::vector<QM::tagMSG_GP_SR_Register> registrations;

    void I_P_M_DisConnect() override { note("DisConnect"); }
    void I_P_M_RoomList() override { note("RoomList"); }
    void I_P_M_GameList() override { note("GameList"); }
    void I_P_M_Connect(bool success) override { note("Connect(" + std::to_string(success) + ")"); }
    void I_P_M_Login(bool success, unsigned handleCode) override
    {
        note("Login(" + std::to_string(success) + "," + std::to_string(handleCode) + ")");
    }
    void I_P_M_LoginUsers(unsigned count) override { note("LoginUsers(" + std::to_string(count) + ")"); }
    void I_P_M_RoomUserCount(unsigned roomId, unsigned count, unsigned count2) override
    {
        note("RoomUserCount(" + std::to_string(roomId) + "," + std::to_string(count) + "," + std::to_string(count2) +
             ")");
    }
    void I_P_M_GameUserCount(QM::tagDL_GP_RoomListPeoCountStruct* r) override
    {
        note("GameUserCount(" + std::to_string(r->uID) + "," + std::to_string(r->uCount) + "," +
             std::to_string(r->uCount2) + ")");
    }
    void I_P_M_Regist(QM::tagMSG_GP_SR_Register* reply, unsigned handleCode) override
    {
        registrations.push_back(*reply);
        note("Regist(" + std::to_string(handleCode) + ")");
    }
    void I_P_M_NewsSys(QM::MSG_GR_RS_NormalTalk* record) override
    {
        news.push_back(QM::recordText(record->szMessage));
        note("NewsSys");
    }
    void I_P_M_RoomPassword(QM::MSG_GP_S_C_CheckRoomPasswd* answer) override
    {
        note("RoomPassword(" + std::to_string(answer->bRight) + "," + std::to_string(answer->uRoomID) + ")");
    }

private:
    void note(const std::string& event)
    {
        events.push_back(event);
        if (onEvent) {
            onEvent(event);
        }
    }
};

// Little-endian body builders.
inline void putU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

template <class Record>
Bytes bytesOf(const Record& record)
{
    Bytes b(sizeof(Record));
    std::memcpy(b.data(), &record, sizeof(Record));
    return b;
}

inline Bytes connectBody(std::uint32_t seed)
{
    Bytes b;
    putU32(b, 0x01020304);
    putU32(b, seed);
    return b;
}

class PlatformSessionTest : public velmora::test::SettingsEnvironment
{
protected:
    // The handshake settings of these suites (the server side derives the same code).
    static constexpr std::int64_t kKey = 1000;
    static constexpr std::int64_t kDivisor = 7;
    static constexpr std::uint32_t kSeed = 71000; // (71000 - 1000) / 7 = 10000
    static constexpr std::int32_t kCheckCode = 10000;

    void SetUp() override
    {
        velmora::test::SettingsEnvironment::SetUp();
        ASSERT_TRUE(peer.listening());
        setEnv("VELMORA_PLATFORM_HOST", "127.0.0.1");
        setEnv("VELMORA_PLATFORM_PORT", std::to_string(peer.port()));
        setEnv("VELMORA_HANDSHAKE_KEY", std::to_string(kKey));
        setEnv("VELMORA_CHECK_DIVISOR", std::to_string(kDivisor));
        reload();
        session().close();
        frames.runFrames(2);
        QM::QMSocketProtocolData::PlatformCheckCode.store(QM::QMSocketProtocolData::kNoCheckCode);
        QM::QMRoomInfoModule::getInstance()->clear();
        QM::QMGamesInfoModule::getInstance()->clear();
        QM::QMGameCreator::destroyInstance();
        session().addObserver(&recorder);
    }

    void TearDown() override
    {
        session().removeObserver(&recorder);
        session().close();
        // The session lives on; its reader of this case is joined here, so no case leaves a thread behind.
        EXPECT_TRUE(session().socketLogic().connection().waitForReaderEnd(std::chrono::seconds(15)));
        frames.runFrames(2);
        QM::QMGameCreator::destroyInstance();
        velmora::test::SettingsEnvironment::TearDown();
    }

    static QM::QMPlatformLogic& session() { return *QM::QMPlatformLogic::getInstance(); }

    // Opens the session's connection and accepts it on the peer (no connect message yet).
    void open()
    {
        ASSERT_TRUE(session().connect());
        ASSERT_TRUE(peer.accept());
    }

    // Opens the connection and completes the handshake with kSeed.
    void handshake()
    {
        open();
        ASSERT_TRUE(peer.sendMessage(1, 0, 0, connectBody(kSeed)));
        ASSERT_TRUE(runUntilEvent("Connect(1)"));
        recorder.events.clear();
    }

    bool runUntilEvent(const std::string& event)
    {
        return frames.runUntil([&] {
            for (const std::string& e : recorder.events) {
                if (e == event) {
                    return true;
                }
            }
            return false;
        });
    }

    // Sends a message, then a marker (a room password answer, which changes no state) and runs frames until the
    // marker's event: everything the message raised has been dispatched by then (one connection keeps its order).
    void deliver(std::uint32_t mainId, std::uint32_t assistantId, std::uint32_t handleCode, const Bytes& body)
    {
        ASSERT_TRUE(peer.sendMessage(mainId, assistantId, handleCode, body));
        const std::uint32_t marker = ++markerCount_ + 900000;
        Bytes answer{0};
        putU32(answer, marker);
        ASSERT_TRUE(peer.sendMessage(101, 6, 0, answer));
        const std::string event = markerEvent(marker);
        ASSERT_TRUE(runUntilEvent(event));
        std::erase(recorder.events, event);
    }

    static std::string markerEvent(std::uint32_t marker) { return "RoomPassword(0," + std::to_string(marker) + ")"; }

    // The events of a recorder other than the markers.
    static std::vector<std::string> withoutMarkers(const std::vector<std::string>& events)
    {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            if (e.rfind("RoomPassword(0,9", 0) != 0) {
                out.push_back(e);
            }
        }
        return out;
    }

    velmora::test::FrameStepper frames;
    velmora::test::ScriptedPeer peer;
    Recorder recorder;

private:
    std::uint32_t markerCount_ = 0;
};

} // namespace velmora::test::platform
