#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Tessrin::IOS::Testing {

// A loopback stand-in for the back end: answers each path with a scripted status and body and records
// every request it receives. HTTPS when given a certificate and key, plain HTTP otherwise.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> headers;
        std::string body;

        std::string Header(const std::string& name) const {
            for (const auto& [key, value] : headers) {
                if (strcasecmp(key.c_str(), name.c_str()) == 0) {
                    return value;
                }
            }
            return "<none>";
        }
    };

    LoopbackServer() : server_(std::make_unique<httplib::Server>()) { Start(); }
    LoopbackServer(const std::string& certificate, const std::string& key)
        : server_(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())) {
        Start();
    }
    // The flag and the wake-up come before the join: a piece waiting for Release would otherwise
    // keep the server thread from finishing, and the join would hang.
    ~LoopbackServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_->stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void Reply(const std::string& path, int status, std::string body,
               std::string contentType = "application/json") {
        const std::lock_guard lock(mutex_);
        // Replaces whatever was scripted for the path, whichever call set it; the other scripting
        // calls do the same.
        replies_[path] = {status, std::move(body),       {}, {}, std::chrono::milliseconds(0),
                          false,  std::move(contentType)};
    }
    // Answers with a redirect status and a Location header (and a body a client must not take as the reply).
    void Redirect(const std::string& path, int status, std::string location) {
        const std::lock_guard lock(mutex_);
        replies_[path] = {status, "redirect body",   std::move(location), {}, std::chrono::milliseconds(0),
                          false,  "application/json"};
    }

    // Answers 200 with the pieces one after another, `gap` apart (the length is announced up front).
    void ReplyInPieces(const std::string& path, std::vector<std::string> pieces,
                       std::chrono::milliseconds gap) {
        const std::lock_guard lock(mutex_);
        // The gap falls between pieces, not before the first. With no pieces the reply is an empty
        // 200 body.
        replies_[path] = {200, {}, {}, std::move(pieces), gap, false, "application/octet-stream"};
    }
    // Answers 200 with the first piece, then sends nothing until Release (or the server stops), then the
    // rest.
    void Hold(const std::string& path, std::string first, std::string rest) {
        // An empty first part is skipped when sending, so then no body byte goes out before
        // Release.
        const std::lock_guard lock(mutex_);
        replies_[path] = {200,
                          {},
                          {},
                          {std::move(first), std::move(rest)},
                          std::chrono::milliseconds(0),
                          true,
                          "application/octet-stream"};
    }
    // Lasts for the server's lifetime and covers every path: a Hold scripted afterwards no longer
    // waits.
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }

    std::string Url(const std::string& path) const {
        return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Returns a copy taken under the lock, so the caller can walk it while the server goes on
    // recording.
    std::vector<Request> Requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    // Takes no lock itself, because Requests() does and the mutex is not recursive. The moves
    // empty that copy, not the server's records.
    std::vector<Request> RequestsTo(const std::string& path) const {
        std::vector<Request> matching;
        for (auto& request : Requests()) {
            if (request.path == path) {
                matching.push_back(std::move(request));
            }
        }
        return matching;
    }

private:
    // Both throws come before the thread exists; a constructor that throws skips the destructor,
    // and destroying a joinable thread would end the process.
    void Start() {
        if (!server_->is_valid()) {
            throw std::runtime_error("the loopback server cannot start (certificate?)");
        }
        secure_ = dynamic_cast<httplib::SSLServer*>(server_.get()) != nullptr;
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        };
        server_->Get(".*", handler);
        server_->Post(".*", handler);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            throw std::runtime_error("the loopback server cannot bind");
        }
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Stopping an httplib server that is not yet running has no effect, so a very short test
        // could otherwise hang in the destructor's join.
        while (!server_->is_running()) {
            std::this_thread::yield();
        }
    }

    void Handle(const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(mutex_);
        Request recorded{request.method, request.path, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            recorded.headers.emplace(name, value);
        }
        // Recorded before the lookup, so requests to unscripted paths show up too.
        requests_.push_back(std::move(recorded));
        const auto it = replies_.find(request.path);
        if (it == replies_.end()) {
            response.status = 404;
            return;
        }
        response.status = it->second.status;
        if (!it->second.location.empty()) {
            response.set_header("Location", it->second.location);
        }
        if (!it->second.pieces.empty()) {
            SendInPieces(it->second, response);
            return;
        }
        response.set_content(it->second.body, it->second.contentType);
    }

    struct Scripted {
        int status = 0;
        std::string body;
        std::string location;
        std::vector<std::string> pieces;
        std::chrono::milliseconds gap{0};
        bool holds = false;
        std::string contentType;
    };

    // Runs on the server's thread after the handler, one piece per call.
    void SendInPieces(const Scripted& scripted, httplib::Response& response) {
        std::size_t length = 0;
        for (const auto& piece : scripted.pieces) {
            length += piece.size();
        }
        response.set_content_provider(
            length, "application/octet-stream",
            [this, scripted](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                std::size_t start = 0;
                for (std::size_t i = 0; i < scripted.pieces.size(); ++i) {
                    // Finds the piece holding the offset. With "abc" and "de", offset 3 is not
                    // below 3, so start becomes 3; 3 is below 5, and "de" is sent from its
                    // beginning.
                    if (offset < start + scripted.pieces[i].size()) {
                        if (i > 0 && !WaitBeforePiece(scripted)) {
                            // Returning false breaks off the transfer, leaving the client with
                            // fewer bytes than the announced length.
                            return false;
                        }
                        const std::string_view rest =
                            std::string_view(scripted.pieces[i]).substr(offset - start);
                        return sink.write(rest.data(), rest.size());
                    }
                    start += scripted.pieces[i].size();
                }
                return false;
            });
    }
    // False when the server is stopping.
    bool WaitBeforePiece(const Scripted& scripted) {
        // Waiting gives the mutex up, so other requests are still handled while this one is held.
        std::unique_lock lock(mutex_);
        if (scripted.holds) {
            wake_.wait(lock, [this] { return released_ || stopping_; });
        } else {
            // A timed wait instead of a sleep, so that the destructor can cut a long gap short.
            wake_.wait_for(lock, scripted.gap, [this] { return stopping_; });
        }
        return !stopping_;
    }

    std::unique_ptr<httplib::Server> server_;
    bool secure_ = false;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    bool stopping_ = false;
    std::map<std::string, Scripted> replies_;
    std::vector<Request> requests_;
};

}  // namespace Tessrin::IOS::Testing
