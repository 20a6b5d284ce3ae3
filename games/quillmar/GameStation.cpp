/*
 * Reads a station's head as a record prefix, so longer bodies pass.
 */
#include "games/quillmar/GameStation.h"

namespace Quillmar {

bool ReadStationHead(const void* body, std::size_t length, CMD_S_StationHead& out)
{
    return ReadRecordPrefix(body, length, sizeof(CMD_S_StationHead), out);
}

} // namespace Quillmar
