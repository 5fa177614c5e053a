#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace Tessrin::IOS {

// The configured texts of the build, one named value each (see texts/*.def). A deployment may replace
// values with a JSON object of name -> text (ApplyOverrides); unknown names are rejected.
struct Texts {
// Defined once, in Texts.cpp: inline definitions here would give every file that reads a text its own
// start-up code for all of them (about a megabyte of the program, run at each start).
#define TEXT(name, value) static std::string name;
#include "resources/texts/Notifications.def"
#include "resources/texts/Scanning.def"
#include "resources/texts/Services.def"
#include "resources/texts/Shell.def"
#include "resources/texts/Web.def"
#undef TEXT

    // Longer values are refused: no configured text comes near them.
    static constexpr std::size_t kMaxTextLength = 64 * 1024;
    static constexpr std::size_t kMaxFileLength = 1024 * 1024;

    // Throws Platform::Error naming the first unknown name, non-text value or value that cannot work
    // (an empty or non-http base URL, a pattern that does not compile, a table that is not a JSON array,
    // a value over kMaxTextLength); then nothing is applied.
    static void ApplyOverrides(const nlohmann::json& overrides);
    // Throws Platform::Error naming the file and what is wrong with it or with which text.
    static void LoadOverridesFromFile(const std::string& path);
    // Reads the file named by TESSRIN_TEXTS, when set.
    static void LoadOverridesFromEnvironment();
};

}  // namespace Tessrin::IOS
