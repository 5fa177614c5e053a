#include "tools/local-portal/PortalScriptForms.h"

#include <regex>

namespace Tessrin::Tools {

std::string Unguarded(const std::string& script) {
    static const std::string path = R"(([A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*))";
    static const std::regex read(R"(^\s*String\(\s*)" + path + R"(\s*\|\|\s*''\s*\)\s*;?\s*$)");
    static const std::regex call(R"(^\s*String\(\s*)" + path +
                                 R"(\s*\?\s*\1\s*\(\s*\)\s*:\s*''\s*\)\s*;?\s*$)");
    static const std::regex guardedCall(R"(^\s*)" + path + R"(\s*&&\s*\1\s*\()");
    std::smatch match;
    if (std::regex_match(script, match, read)) {
        return match[1];
    }
    if (std::regex_match(script, match, call)) {
        return std::string(match[1]) + "()";
    }
    if (std::regex_search(script, match, guardedCall)) {
        return std::string(match[1]) + "(" + match.suffix().str();
    }
    return script;
}

}  // namespace Tessrin::Tools
