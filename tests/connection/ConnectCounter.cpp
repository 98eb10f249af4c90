/*
 * Stands in for the C library's connect() across the whole process. It looks up the next connect()
 * once, passes every call on to it, and counts a call to the armed port when that call connected
 * at once or was left in progress. CountConnectsTo zeroes the count and arms the port, and
 * ConnectsCounted reads the count. While HoldChecksUntilReset is set, a call on a socket that is
 * already established waits, for up to a second, until the socket leaves that state.
 */
#include "ConnectCounter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A port of 0 means nothing is counted. The values are atomics because connect() may run on any
// thread of the program.
std::atomic<std::uint16_t> Port {0};
std::atomic<int> Count {0};
std::atomic<bool> Hold {false};

using TConnect = int (*)(int, const sockaddr*, socklen_t);

} // namespace

void CountConnectsTo(std::uint16_t port)
{
    Count = 0;
    Port = port;
}

int ConnectsCounted()
{
    return Count;
}

void HoldChecksUntilReset(bool hold)
{
    Hold = hold;
}

namespace {

int TcpState(int descriptor)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    return ::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? info.tcpi_state : -1;
}

} // namespace

// Replaces the C library's connect for the whole program, Qt's sockets included.
extern "C" int connect(int descriptor, const sockaddr* address, socklen_t length)
{
    static const auto next = reinterpret_cast<TConnect>(dlsym(RTLD_NEXT, "connect"));
    const std::uint16_t port = Port;
    std::uint16_t to = 0;
    if (address && address->sa_family == AF_INET)
        to = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    else if (address && address->sa_family == AF_INET6)
        to = ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    if (Hold && port != 0 && to == port && TcpState(descriptor) == TCP_ESTABLISHED) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (TcpState(descriptor) == TCP_ESTABLISHED && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const int result = next(descriptor, address, length);
    // The errno left by the real connect() is saved and then restored, so the caller sees it after
    // the counting.
    const int error = errno;
    if (port != 0 && to == port && (result == 0 || error == EINPROGRESS))
        ++Count;
    errno = error;
    return result;
}
