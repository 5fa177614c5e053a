#include "shell/NotificationPayload.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/core/Error.h"
#include "platform/core/FileDescriptor.h"
#include "platform/foundation/BoundedJson.h"

namespace Tessrin::IOS {
namespace {

Platform::Error Refusal(const std::string& what) {
    return Platform::Error("the notification payload " + what, "FormatException");
}

Platform::Error CannotBeRead(const std::string& path, int error) {
    return Refusal(path + " cannot be read: " + std::strerror(error));
}

std::string Spoken(std::chrono::milliseconds time) {
    return time.count() % 1000 == 0 ? std::to_string(time.count() / 1000) + " seconds"
                                    : std::to_string(time.count()) + " ms";
}

std::string TooLarge() {
    return "is larger than " + std::to_string(NotificationPayload::kMaxBytes) +
           " bytes, the limit of a notification";
}

}  // namespace

std::string NotificationPayload::ReadFile(const std::string& path, std::chrono::milliseconds limit) {
    // Opened without waiting: a FIFO's open would otherwise wait for a writer, with no time limit.
    const Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        throw CannotBeRead(path, errno);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // One byte past the limit is enough to know the file is too large.
    std::string text;
    std::array<char, kMaxBytes + 1> buffer{};
    while (text.size() <= kMaxBytes) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw Refusal(path + " did not end within " + Spoken(limit) +
                          " (a pipe or FIFO that nobody writes to or closes?)");
        }
        // A FIFO that never had a writer is not ready; one whose writer has closed reads its end.
        pollfd ready{file.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) {
            throw CannotBeRead(path, errno);
        }
        if (polled <= 0) {
            continue;
        }
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size() - text.size());
        if (got == 0) {
            return text;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            throw CannotBeRead(path, errno);
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    throw Refusal(path + " " + TooLarge());
}

nlohmann::json NotificationPayload::Parse(const std::string& text) {
    if (text.size() > kMaxBytes) {
        throw Refusal(TooLarge());
    }
    nlohmann::json payload;
    try {
        payload = Platform::BoundedJson::Parse(text);
    } catch (const std::length_error& error) {
        throw Refusal("is " + std::string(error.what()));
    } catch (const nlohmann::json::exception& error) {
        throw Refusal("is not valid JSON: " + Platform::BoundedJson::Reason(error));
    }
    if (!payload.is_object()) {
        throw Refusal("is JSON but not an object: it must look like {\"aps\": {\"alert\": \"text\"}}");
    }
    return payload;
}

}  // namespace Tessrin::IOS
