/*
 * Runs one shared pattern over a URL's path and query and collects the first two groups of each
 * match as name and value.
 */
#include "web/QueryStringParser.h"

#include "resources/Texts.h"

namespace Tessrin::IOS {

const RegexPattern& QueryStringParser::Pattern() {
    static const RegexPattern pattern(Texts::QueryPairPattern);
    return pattern;
}

std::map<std::string, std::string> QueryStringParser::Parse(const Platform::Uri& uri) {
    std::map<std::string, std::string> pairs;
    const std::string pathAndQuery = uri.PathAndQuery();
    Pattern().ForEachMatch(pathAndQuery, [&pairs](const RegexPattern::Groups& groups) {
        const std::string_view name = groups.size() > 1 ? groups[1] : std::string_view();
        const std::string_view value = groups.size() > 2 ? groups[2] : std::string_view();
        // emplace leaves an existing key alone: a=1 followed by a=2 keeps 1.
        pairs.emplace(std::string(name), std::string(value));
    });
    return pairs;
}

}  // namespace Tessrin::IOS
