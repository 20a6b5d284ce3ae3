#pragma once
// What the suites that drive the room session (QM::QMRoomLogic) against a ScriptedPeer share (the room suites and
// the table logic's suites):
//   resetRoomSession   the session and the process-wide tables it uses back at their start
//   connectBody        the room server's connect message; sitBody: its sit and stand-up answer
//   nextSent           the next message the client sent, past its probe answers and heartbeats
//   syncWithMarker     runs frames until everything the peer sent so far has been handled
//   sentBeforeForceQuit  what a game logic sent before a force quit it sends now
//
// Header only: it needs the room layer, which velmora_test_support itself does not link (the network and engine
// suites use that library without it). A suite that includes this header links velmora_room already.
//
// Thread safety: the test's thread (the UI thread) only.

#include "network/QMSocketMessage.h"
#include "network/QMSocketProtocolData.h"
#include "platform/QMPlatformLogic.h"
#include "platform/QMRoomInfoModule.h"
#include "platform/QMUserInfoModule.h"
#include "room/QMRoomLogic.h"
#include "tests/support/FrameStepper.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace velmora::test::room {

using Bytes = ScriptedPeer::Bytes;

// The marker of syncWithMarker: a pair the room server never sends, taken by a selector of the session.
inline constexpr std::uint32_t kMarkerMain = 199;
inline constexpr std::uint32_t kMarkerAssistant = 199;

// Resets the room session (its connection closed), forgets the check code, empties the user and room tables and
// leaves a platform login of `playerId` with every other field zero. Returns the session.
inline QM::QMRoomLogic* resetRoomSession(std::int32_t playerId)
{
    QM::QMRoomLogic* session = QM::QMRoomLogic::getInstance();
    session->reset();
    QM::QMSocketProtocolData::GameCheckCode.store(-1);
    QM::QMUserInfoModule::getInstance()->clear();
    QM::QMRoomInfoModule::getInstance()->clear();
    auto& platform = QM::QMPlatformLogic::getInstance()->loginResult;
    platform = {};
    platform.userId = playerId;
    return session;
}

// The room server's connect message (1/2): two u32, the second the seed of the check code.
inline Bytes connectBody(std::uint32_t seed)
{
    Bytes b(8, 0);
    std::memcpy(b.data() + 4, &seed, 4);
    return b;
}

// A sit or stand-up answer (102/2 or 102/1 with handle code 50): tagMSG_GR_R_UserSit, every other byte zero.
inline Bytes sitBody(std::int32_t id, std::uint8_t desk, std::uint8_t seat, std::uint8_t state, std::uint8_t lock = 0)
{
    QM::tagMSG_GR_R_UserSit s;
    std::memset(&s, 0, sizeof s);
    s.dwUserID = id;
    s.bLock = lock;
    s.bDeskIndex = desk;
    s.bDeskStation = seat;
    s.bUserState = state;
    Bytes b(sizeof s);
    std::memcpy(b.data(), &s, sizeof s);
    return b;
}

// The next message the client sent to `peer` that is not a probe answer or a heartbeat (main 1); nothing when none
// comes within the peer's time-out.
inline std::optional<ScriptedPeer::Message> nextSent(ScriptedPeer& peer)
{
    for (;;) {
        auto m = peer.readMessage();
        if (!m || m->head.bMainID != 1) {
            return m;
        }
    }
}

// Sends the marker from `peer` and runs frames until `session` has dispatched it: everything the peer sent before
// has been handled by then (one connection, one order). False when the marker could not be sent or was not seen.
inline bool syncWithMarker(QM::QMRoomLogic& session, ScriptedPeer& peer, FrameStepper& frames)
{
    bool seen = false;
    session.addEventSelector(kMarkerMain, kMarkerAssistant, [&seen](QM::QMSocketMessage*) {
        seen = true;
        return true;
    });
    const bool synced = peer.sendMessage(kMarkerMain, kMarkerAssistant) && frames.runUntil([&] { return seen; });
    // Removed on every path: the selector refers to this call's `seen`.
    session.removeEventSelector(kMarkerMain, kMarkerAssistant);
    return synced;
}

// What the client sent to `peer` before a force quit (150/3) that `logic` sends now (any game logic with
// sendForceQuit()). A test failure when the force quit does not arrive.
template <class Logic>
std::vector<ScriptedPeer::Message> sentBeforeForceQuit(Logic& logic, ScriptedPeer& peer)
{
    logic.sendForceQuit();
    std::vector<ScriptedPeer::Message> out;
    while (auto m = nextSent(peer)) {
        if (m->head.bMainID == 150 && m->head.bAssistantID == 3) {
            return out;
        }
        out.push_back(*m);
    }
    ADD_FAILURE() << "marker not seen";
    return out;
}

} // namespace velmora::test::room
