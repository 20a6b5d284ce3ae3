#pragma once
// A user record (tagUserInfoStruct) for the user table, as the platform and room suites make them: every field zero
// but the ones named. Header only (it needs only the platform's record definitions).

#include "platform/QMComRecords.h"

#include <cstdint>
#include <cstring>

namespace velmora::test {

// A user standing in the room unless placed at (desk, seat) with a state; `nick` is stored as given.
inline QM::tagUserInfoStruct makeUser(std::int32_t id, std::uint8_t desk = QM::kInvalidDeskNo,
                                      std::uint8_t seat = QM::kInvalidDeskStation,
                                      std::uint8_t state = QM::USER_STATE_STAND, const char* nick = "")
{
    QM::tagUserInfoStruct u;
    std::memset(&u, 0, sizeof u);
    u.userId = id;
    u.deskNo = desk;
    u.deskStation = seat;
    u.userState = state;
    QM::setRecordText(u.nickName, nick);
    return u;
}

} // namespace velmora::test
