#include "tools/local-portal/RegistrationLog.h"

namespace Tessrin::Tools {
namespace {

std::string TextOf(const nlohmann::json& body, const char* member) {
    const auto it = body.find(member);
    if (it == body.end() || it->is_null()) {
        return "(absent)";
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

void RegistrationLog::Add(Kind kind, const nlohmann::json& body) {
    const std::lock_guard lock(mutex_);
    (kind == Kind::Registration ? registrations_ : pairs_).push_back(body);
}

void RegistrationLog::Clear() {
    const std::lock_guard lock(mutex_);
    registrations_.clear();
    pairs_.clear();
}

nlohmann::json RegistrationLog::ToJson() const {
    const std::lock_guard lock(mutex_);
    return {{"registrations", registrations_}, {"pairs", pairs_}};
}

std::string RegistrationLog::Describe(Kind kind, const nlohmann::json& body) {
    if (kind == Kind::Pair) {
        return "[portal] pair: first=" + TextOf(body, "first") + " second=" + TextOf(body, "second");
    }
    const bool channel = body.contains("channelId") && body["channelId"].is_string();
    return "[portal] registration: user=" + TextOf(body, "userValue") +
           " enabled=" + TextOf(body, "enabled") + " client=" + TextOf(body, "clientTag") +
           (channel ? " with a channel id" : " without a channel id");
}

}  // namespace Tessrin::Tools
