#pragma once

#include <map>
#include <string>

#include "platform/foundation/Uri.h"
#include "services/RegexPattern.h"

namespace Tessrin::IOS {

// Turns the name-value pairs of a URL's path and query into a dictionary (download flow).
class QueryStringParser {
public:
    QueryStringParser() = delete;

    // Compiled once from QueryPairPattern, on first use: group 1 is a name, group 2 its value.
    static const RegexPattern& Pattern();

    // Each match in the path-and-query text adds name -> value; a name that comes again keeps its first
    // value, so a later duplicate cannot replace what the portal put first. No match: an empty map.
    static std::map<std::string, std::string> Parse(const Platform::Uri& uri);
};

}  // namespace Tessrin::IOS
