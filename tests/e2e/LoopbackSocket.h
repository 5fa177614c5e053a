#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace E2E {

// A listening socket on 127.0.0.1 at a free port, for a test server that answers below HTTP (closes,
// hangs, answers late) where a page server would answer something.
class LoopbackSocket {
public:
    LoopbackSocket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~LoopbackSocket() { ::close(fd_); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Port() const { return port_; }
    // The next connection; below 0 once Shutdown was called.
    int Accept() const { return ::accept(fd_, nullptr, nullptr); }
    // Ends a waiting Accept.
    void Shutdown() const { ::shutdown(fd_, SHUT_RDWR); }

private:
    int fd_;
    int port_ = 0;
};

}  // namespace E2E
