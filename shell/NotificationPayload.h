#pragma once

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace Tessrin::IOS {

// A remote-notification payload handed over on the command line (--notify FILE). The invocation that
// is given the file reads and checks it before anything is sent or started; the running app only ever
// gets its text, which it checks again.
class NotificationPayload {
public:
    // The phone platform's own limit for a remote notification's payload.
    static constexpr std::size_t kMaxBytes = 4096;
    // How long a file may take to give its whole text: a pipe or FIFO whose writer never writes or
    // never closes would otherwise hold the sender for good.
    static constexpr std::chrono::seconds kReadLimit{5};

    // The file's text. Throws Platform::Error when it cannot be read, holds more than kMaxBytes or has
    // not ended within the limit; never reads more than that, and opening it never waits for a writer.
    static std::string ReadFile(const std::string& path,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(kReadLimit));
    // Throws Platform::Error saying what is wrong: too large, not JSON (with the parser's reason, such
    // as a number out of range), nested too deep, or not an object.
    static nlohmann::json Parse(const std::string& text);
};

}  // namespace Tessrin::IOS
