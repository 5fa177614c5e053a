#include "resources/Texts.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/core/Error.h"
#include "platform/foundation/BoundedJson.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "scanning/BarcodeParser.h"
#include "services/RegexPattern.h"

namespace Tessrin::IOS {

#define TEXT(name, value) std::string Texts::name = value;
#include "resources/texts/Notifications.def"
#include "resources/texts/Scanning.def"
#include "resources/texts/Services.def"
#include "resources/texts/Shell.def"
#include "resources/texts/Web.def"
#undef TEXT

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

Platform::Error Refused(const std::string& name, const std::string& what) {
    return Platform::Error("configured text " + name + " " + what, "ConfigurationException");
}

// The portal's pages come from here: an empty or relative value would leave the app with no portal.
void CheckBaseUrl(const std::string& name, const std::string& value) {
    if (value.empty()) {
        throw Refused(name, "is empty: it must be the portal's http or https address");
    }
    try {
        const Platform::Uri uri(value);
        const std::string scheme = Platform::TextUtil::ToLowerAscii(uri.Scheme());
        if ((scheme == "http" || scheme == "https") && !uri.Host().empty()) {
            return;
        }
    } catch (const Platform::Error&) {
        // Reported below like any other address that is not one.
    }
    throw Refused(name, "is not an http or https address with a host");
}

void CheckPattern(const std::string& name, const std::string& pattern) {
    try {
        const RegexPattern compiled(pattern);
    } catch (const Platform::Error& error) {
        throw Refused(name, "holds a pattern that does not compile: " + error.Message());
    }
}

// The barcode tables as the parser reads them, so that what is refused here is exactly what the
// parser could not use: in the pattern table every row needs a pattern that compiles; in the prefix
// table a row's key is a text or null (a row that matches nothing).
void CheckTable(const std::string& name, const std::string& value) {
    nlohmann::ordered_json table;
    try {
        table = nlohmann::ordered_json::parse(value);
    } catch (const nlohmann::json::exception& error) {
        throw Refused(name, "is not JSON: " + Platform::BoundedJson::Reason(error));
    }
    if (!table.is_array()) {
        throw Refused(name, "is not a JSON array");
    }
    if (name == "PrefixTableJson") {
        try {
            (void)BarcodeParser::ReadPrefixTable(value);
        } catch (const Platform::Error& error) {
            throw Refused(name, "cannot be read: " + error.Message());
        }
        return;
    }
    std::size_t row = 0;
    for (const auto& entry : BarcodeParser::ReadPatternTable(value)) {
        const std::string where = name + " row " + std::to_string(++row);
        if (!entry.Pattern) {
            throw Refused(where, "is not an object whose first member is a pattern text");
        }
        CheckPattern(where, *entry.Pattern);
    }
}

void CheckValue(const std::string& name, const std::string& value) {
    if (value.size() > Texts::kMaxTextLength) {
        throw Refused(name, "is " + std::to_string(value.size()) + " bytes long; the limit is " +
                                std::to_string(Texts::kMaxTextLength));
    }
    if (name.starts_with("BaseUrlEnvironment")) {
        CheckBaseUrl(name, value);
    } else if (name.ends_with("Pattern")) {
        CheckPattern(name, value);
    } else if (name.ends_with("TableJson")) {
        CheckTable(name, value);
    }
}

std::string ReadOverridesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Platform::Error("cannot be read");
    }
    std::string text(Texts::kMaxFileLength + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > Texts::kMaxFileLength) {
        throw Platform::Error("larger than " + std::to_string(Texts::kMaxFileLength) + " bytes");
    }
    return text;
}

}  // namespace

void Texts::ApplyOverrides(const nlohmann::json& overrides) {
    if (!overrides.is_object()) {
        throw Platform::Error("text overrides must be a JSON object", "ConfigurationException");
    }
    const auto& byName = TextsByName();
    // Every value is checked before any is applied: a refused file changes nothing.
    for (const auto& [name, value] : overrides.items()) {
        if (!byName.contains(name)) {
            throw Platform::Error("unknown configured text: " + name, "ConfigurationException");
        }
        if (!value.is_string()) {
            throw Refused(name, "must be a string");
        }
        CheckValue(name, value.get<std::string>());
    }
    for (const auto& [name, value] : overrides.items()) {
        *byName.at(name) = value.get<std::string>();
    }
}

void Texts::LoadOverridesFromFile(const std::string& path) {
    try {
        nlohmann::json overrides;
        try {
            overrides = Platform::BoundedJson::Parse(ReadOverridesFile(path));
        } catch (const std::length_error& error) {
            throw Platform::Error(error.what());
        } catch (const nlohmann::json::exception& error) {
            throw Platform::Error("not valid JSON: " + Platform::BoundedJson::Reason(error));
        }
        ApplyOverrides(overrides);
    } catch (const Platform::Error& error) {
        throw Platform::Error("the text overrides file " + path + " (TESSRIN_TEXTS): " + error.Message(),
                              "ConfigurationException");
    }
}

void Texts::LoadOverridesFromEnvironment() {
    const char* path = std::getenv("TESSRIN_TEXTS");
    if (path == nullptr || *path == '\0') {
        return;
    }
    LoadOverridesFromFile(path);
}

}  // namespace Tessrin::IOS
