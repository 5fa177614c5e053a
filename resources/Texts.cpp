#include "resources/Texts.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/core/Error.h"

namespace Tessrin::IOS {
namespace {

const std::map<std::string, std::string*>& TextsByName() {
    static const std::map<std::string, std::string*> byName = {
#define TEXT(name, value) {#name, &Texts::name},
#include "resources/texts/Notifications.def"
#include "resources/texts/Scanning.def"
#include "resources/texts/Services.def"
#include "resources/texts/Shell.def"
#include "resources/texts/Web.def"
#undef TEXT
    };
    return byName;
}

}  // namespace

void Texts::ApplyOverrides(const nlohmann::json& overrides) {
    if (!overrides.is_object()) {
        throw Platform::Error("text overrides must be a JSON object");
    }
    const auto& byName = TextsByName();
    for (const auto& [name, value] : overrides.items()) {
        const auto it = byName.find(name);
        if (it == byName.end()) {
            throw Platform::Error("unknown configured text: " + name);
        }
        if (!value.is_string()) {
            throw Platform::Error("configured text " + name + " must be a string");
        }
        *it->second = value.get<std::string>();
    }
}

void Texts::LoadOverridesFromEnvironment() {
    const char* path = std::getenv("TESSRIN_TEXTS");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ifstream in(path);
    if (!in) {
        throw Platform::Error(std::string("cannot read the text overrides in ") + path);
    }
    ApplyOverrides(nlohmann::json::parse(in));
}

}  // namespace Tessrin::IOS
