#include "ConnectCounter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace {

std::atomic<std::uint16_t> Port {0};
std::atomic<int> Count {0};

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

// Replaces the C library's connect for the whole program, Qt's sockets included.
extern "C" int connect(int descriptor, const sockaddr* address, socklen_t length)
{
    static const auto next = reinterpret_cast<TConnect>(dlsym(RTLD_NEXT, "connect"));
    const int result = next(descriptor, address, length);
    const int error = errno;
    const std::uint16_t port = Port;
    std::uint16_t to = 0;
    if (address && address->sa_family == AF_INET)
        to = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    else if (address && address->sa_family == AF_INET6)
        to = ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    if (port != 0 && to == port && (result == 0 || error == EINPROGRESS))
        ++Count;
    errno = error;
    return result;
}
