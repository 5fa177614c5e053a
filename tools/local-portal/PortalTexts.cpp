#include "tools/local-portal/PortalTexts.h"

#include <algorithm>
#include <cctype>

#include "resources/Texts.h"

namespace Tessrin::Tools {

PortalTexts PortalTexts::FromBuild() {
    IOS::Texts::LoadOverridesFromEnvironment();
    Values values = {
#define TEXT(name, value) {#name, IOS::Texts::name},
#include "resources/texts/Notifications.def"
#include "resources/texts/Scanning.def"
#include "resources/texts/Services.def"
#include "resources/texts/Shell.def"
#include "resources/texts/Web.def"
#undef TEXT
    };
    return PortalTexts(std::move(values));
}

std::optional<std::string> PortalTexts::Find(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string PortalTexts::Get(const std::string& name) const {
    return Find(name).value_or("");
}

std::vector<std::pair<std::string, std::string>> PortalTexts::Numbered(const std::string& prefix) const {
    std::vector<std::pair<int, std::pair<std::string, std::string>>> found;
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        if (rest.empty() || rest.size() > 3 ||
            !std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); })) {
            continue;
        }
        found.push_back({std::stoi(rest), *it});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::string>> result;
    for (auto& entry : found) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

}  // namespace Tessrin::Tools
