#include "shell/NotificationPayload.h"

#include <fstream>
#include <stdexcept>

#include "platform/core/Error.h"
#include "platform/foundation/BoundedJson.h"

namespace Tessrin::IOS {
namespace {

Platform::Error Refusal(const std::string& what) {
    return Platform::Error("the notification payload " + what, "FormatException");
}

std::string TooLarge() {
    return "is larger than " + std::to_string(NotificationPayload::kMaxBytes) +
           " bytes, the limit of a notification";
}

}  // namespace

std::string NotificationPayload::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Refusal(path + " cannot be read");
    }
    // One byte past the limit is enough to know the file is too large.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        throw Refusal(path + " cannot be read");
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxBytes) {
        throw Refusal(path + " " + TooLarge());
    }
    return text;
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

nlohmann::json NotificationPayload::Read(const std::string& path) {
    return Parse(ReadFile(path));
}

}  // namespace Tessrin::IOS
