#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace E2E {

// A page server on a free loopback port for the tests' own pages; it records every request it serves.
class LoopbackServer {
public:
    struct Seen {
        std::string path;
        std::string userAgent;
        std::string testHeader;
    };

    LoopbackServer() {
        server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            const std::lock_guard lock(mutex_);
            seen_.push_back(
                {request.path, request.get_header_value("User-Agent"), request.get_header_value("X-Test")});
        });
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~LoopbackServer() { Stop(); }

    httplib::Server& Routes() { return server_; }
    void Start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Stop() {
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<Seen> Requests() {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace E2E
