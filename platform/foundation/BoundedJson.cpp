#include "platform/foundation/BoundedJson.h"

#include <stdexcept>

namespace Platform {
namespace {

// depth counts the containers around the event: an object or array that opens at kMaxDepth is one
// level too many, and nothing else can be deeper than it.
bool RefuseDeepNesting(int depth, nlohmann::json::parse_event_t event, nlohmann::json& /*parsed*/) {
    using Event = nlohmann::json::parse_event_t;
    const bool opens = event == Event::object_start || event == Event::array_start;
    if (opens && depth >= BoundedJson::kMaxDepth) {
        throw std::length_error("nested deeper than " + std::to_string(BoundedJson::kMaxDepth) + " levels");
    }
    return true;
}

}  // namespace

nlohmann::json BoundedJson::Parse(std::string_view text) {
    return nlohmann::json::parse(text, RefuseDeepNesting);
}

nlohmann::json BoundedJson::Parse(std::istream& in) {
    return nlohmann::json::parse(in, RefuseDeepNesting);
}

std::string BoundedJson::Reason(const std::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string_view::npos) {
            text.remove_prefix(end + 2);
        }
    }
    return std::string(text);
}

}  // namespace Platform
