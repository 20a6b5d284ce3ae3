/*
 * Turns a socket error number into text with one switch. A listed code returns a string literal,
 * which lives as long as the program; any other value, zero and negatives included, leaves the
 * switch and is formatted into the calling thread's buffer. The result is never null and must not
 * be freed.
 */
#include "network/strError.h"

#include <cstdio>

namespace QM {

const char* strError(int code)
{
    switch (code) {
    // The first few codes are the C errno value plus 10000 (EINTR 4, EACCES 13), but from 10035 on
    // that no longer holds for Linux numbers, so subtracting 10000 is no general conversion.
    case 10004:
        return "Interrupted function call.";
    case 10013:
        return "Permission denied.";
    case 10014:
        return "Bad address.";
    case 10022:
        return "Invalid argument.";
    case 10024:
        return "Too many open files.";
    case 10035:
        return "Resource temporarily unavailable.";
    case 10036:
        return "Operation now in progress.";
    case 10037:
        return "Operation already in progress.";
    case 10038:
        return "Socket operation on nonsocket.";
    case 10039:
        return "Destination address required.";
    case 10040:
        return "Message too long.";
    case 10041:
        return "Protocol wrong type for socket.";
    case 10042:
        return "Bad protocol option.";
    case 10043:
        return "Protocol not supported.";
    case 10044:
        return "Socket type not supported.";
    case 10045:
        return "Operation not supported.";
    case 10046:
        return "Protocol family not supported.";
    case 10047:
        return "Address family not supported by protocol family.";
    case 10048:
        return "Address already in use.";
    case 10049:
        return "Cannot assign requested address.";
    case 10050:
        return "Network is down.";
    case 10051:
        return "Network is unreachable.";
    case 10052:
        return "Network dropped connection on reset.";
    case 10053:
        return "Software caused connection abort.";
    case 10054:
        return "Connection reset by peer.";
    case 10055:
        return "No buffer space available.";
    case 10056:
        return "Socket is already connected.";
    case 10057:
        return "Socket is not connected.";
    case 10058:
        return "Cannot send after socket shutdown.";
    case 10060:
        return "Connection timed out.";
    case 10061:
        return "Connection refused.";
    case 10064:
        return "Host is down.";
    case 10065:
        return "No route to host.";
    case 10067:
        return "Too many processes.";
    case 10091:
        return "Network subsystem is unavailable.";
    case 10092:
        return "Winsock.dll version out of range.";
    case 10093:
        return "Successful WSAStartup not yet performed.";
    case 10101:
        return "Graceful shutdown in progress.";
    case 10109:
        return "Class type not found.";
    case 11001:
        return "Host not found.";
    case 11002:
        return "Nonauthoritative host not found.";
    case 11003:
        return "This is a nonrecoverable error.";
    case 11004:
        return "Valid name, no data record of requested type.";
    // A system errno lands here: Linux's ECONNREFUSED, 111, does not match 10061 and gives
    // "Winsock error code: 111".
    default:
        break;
    }
    // One buffer per thread: both connections' readers log send errors, and a shared buffer would be a data race.
    // 64 bytes hold the text with any int.
    thread_local char buffer[64];
    // The longest result is 20 characters of text, 11 for -2147483648 and the terminator, 32 bytes
    // in all. Two unlisted codes passed to one log call would both show the text formatted last,
    // since both pointers are this buffer.
    std::snprintf(buffer, sizeof buffer, "Winsock error code: %d", code);
    return buffer;
}

} // namespace QM
