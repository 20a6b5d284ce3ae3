#pragma once
// DisRoomData: one row of the dissolve vote dialog, as the table logic fills it.

#include <string>

namespace QM {

struct DisRoomData
{
    std::string name;    // the player's nickName as stored in the user record (GBK; the dialog converts it)
    bool agreed = false; // the player has agreed (the asker's row starts agreed)
    int row = 0;         // the row to fill: the player's view seat, 0 to 3
};

} // namespace QM
