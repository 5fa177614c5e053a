#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace Tessrin::IOS {

// A remote-notification payload handed over on the command line (--notify FILE). It is checked by the
// sending process before anything is sent, and again by the running app, which reads the file itself.
class NotificationPayload {
public:
    // The phone platform's own limit for a remote notification's payload.
    static constexpr std::size_t kMaxBytes = 4096;

    // The file's text. Throws Platform::Error when it cannot be read or holds more than kMaxBytes;
    // never reads more than that.
    static std::string ReadFile(const std::string& path);
    // Throws Platform::Error saying what is wrong: too large, not JSON (with the parser's reason, such
    // as a number out of range), nested too deep, or not an object.
    static nlohmann::json Parse(const std::string& text);
    // Both steps: the checked payload in the file.
    static nlohmann::json Read(const std::string& path);
};

}  // namespace Tessrin::IOS
