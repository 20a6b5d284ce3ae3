#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace velmora::test {

int closedLoopbackPort()
{
    // Bound but never listening, and kept for the whole test program: a connection to it is refused, and no other
    // test (suites run in parallel) can be handed the same port in the meantime.
    static const int port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return static_cast<int>(ntohs(addr.sin_port)); // fd stays open until the program ends
    }();
    return port;
}

} // namespace velmora::test

// ThreadSanitizer: the test server's library is the system's compiled cpp-httplib, which is not instrumented. Its
// function-local static regular expressions are built by whichever server thread gets there first, and the other
// threads see them through the compiler's inline guard check, which the sanitizer cannot observe; it then reports
// their first use as a race. Interceptor calls (memcmp, operator new) made from inside that library are therefore
// not reported. Memory accesses of the instrumented code, the handlers of these tests included, still are.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\n";
}
