/*
 * Checks the text strError gives for a socket error code, and how long that text stays usable.
 * Listed codes have a fixed text; other codes get a default text with the number in it, written to
 * a buffer that each thread has for itself. The table test covers both kinds of text, and the last
 * test holds on to a default text while further calls are made.
 */
#include "network/strError.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

struct ErrorText
{
    int code;
    const char* text;
};

class StrError : public ::testing::TestWithParam<ErrorText>
{};

TEST_P(StrError, GivesTheStandardText)
{
    // Compares the characters, not the pointers, so it holds for fixed and buffered texts alike.
    EXPECT_STREQ(QM::strError(GetParam().code), GetParam().text);
}

// 10059 and 10062 fall in gaps between listed codes, while -1, 0, 5 and 32 lie below the whole
// range; -1 also shows that the sign is kept.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, StrError,
    ::testing::Values(
        ErrorText{10004, "Interrupted function call."}, ErrorText{10013, "Permission denied."},
        ErrorText{10014, "Bad address."}, ErrorText{10022, "Invalid argument."},
        ErrorText{10024, "Too many open files."}, ErrorText{10035, "Resource temporarily unavailable."},
        ErrorText{10036, "Operation now in progress."}, ErrorText{10037, "Operation already in progress."},
        ErrorText{10038, "Socket operation on nonsocket."}, ErrorText{10039, "Destination address required."},
        ErrorText{10040, "Message too long."}, ErrorText{10041, "Protocol wrong type for socket."},
        ErrorText{10042, "Bad protocol option."}, ErrorText{10043, "Protocol not supported."},
        ErrorText{10044, "Socket type not supported."}, ErrorText{10045, "Operation not supported."},
        ErrorText{10046, "Protocol family not supported."},
        ErrorText{10047, "Address family not supported by protocol family."},
        ErrorText{10048, "Address already in use."}, ErrorText{10049, "Cannot assign requested address."},
        ErrorText{10050, "Network is down."}, ErrorText{10051, "Network is unreachable."},
        ErrorText{10052, "Network dropped connection on reset."}, ErrorText{10053, "Software caused connection abort."},
        ErrorText{10054, "Connection reset by peer."}, ErrorText{10055, "No buffer space available."},
        ErrorText{10056, "Socket is already connected."}, ErrorText{10057, "Socket is not connected."},
        ErrorText{10058, "Cannot send after socket shutdown."}, ErrorText{10060, "Connection timed out."},
        ErrorText{10061, "Connection refused."}, ErrorText{10064, "Host is down."},
        ErrorText{10065, "No route to host."}, ErrorText{10067, "Too many processes."},
        ErrorText{10091, "Network subsystem is unavailable."}, ErrorText{10092, "Winsock.dll version out of range."},
        ErrorText{10093, "Successful WSAStartup not yet performed."},
        ErrorText{10101, "Graceful shutdown in progress."}, ErrorText{10109, "Class type not found."},
        ErrorText{11001, "Host not found."}, ErrorText{11002, "Nonauthoritative host not found."},
        ErrorText{11003, "This is a nonrecoverable error."},
        ErrorText{11004, "Valid name, no data record of requested type."},
        // Codes between the listed ones have no text of their own.
        ErrorText{5, "Winsock error code: 5"}, ErrorText{10059, "Winsock error code: 10059"},
        ErrorText{10062, "Winsock error code: 10062"}, ErrorText{0, "Winsock error code: 0"},
        ErrorText{-1, "Winsock error code: -1"}, ErrorText{32, "Winsock error code: 32"}));

TEST(StrErrorBuffer, DefaultTextStaysValidUntilTheNextDefaultTextOnTheSameThread)
{
    // Keeps the bare pointer instead of a copy, because the checks below are about the memory it
    // points to.
    const char* first = QM::strError(104);
    EXPECT_STREQ(first, "Winsock error code: 104");
    QM::strError(10054); // a fixed text leaves the buffer alone
    EXPECT_STREQ(first, "Winsock error code: 104");
    std::string other;
    // The text is copied into a std::string on the worker itself, since that thread's buffer need
    // not outlive it. The join comes before other is read, so the two threads do not touch it at
    // the same time.
    std::thread([&other] { other = QM::strError(111); }).join();
    EXPECT_STREQ(first, "Winsock error code: 104") << "another thread's call does not overwrite it";
    EXPECT_EQ(other, "Winsock error code: 111");
}

} // namespace
