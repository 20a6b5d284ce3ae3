#pragma once
// emSocketStatus: what a QMSocketMessage record reports. The values are fixed: sessions compare against them.

#include <cstdint>

namespace QM {

enum emSocketStatus : std::int32_t
{
    SocketStatus_None = 0,       // an empty record (just taken from the pool)
    SocketStatus_Timeout = 2,    // the connect attempt timed out or was refused
    SocketStatus_Connected = 3,  // never carried by a record; sessions learn of a connection from the connect message
    SocketStatus_Message = 4,    // the record holds a complete received message
    SocketStatus_Disconnect = 5, // the connection was lost (remote close, read error, idle timeout, no record)
    SocketStatus_Error = 6       // waiting for the connect attempt failed (or no socket could be made)
};

} // namespace QM
