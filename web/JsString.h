#pragma once

#include <string>
#include <string_view>

namespace Tessrin::IOS {

// The one way a value enters a script: as a JavaScript string literal that reads back as exactly the
// value, whatever it holds, and cannot end the literal or the script element around it.
class JsString {
public:
    // A double-quoted literal. Backslash, both quotes, CR, LF, U+2028, U+2029 and "<" are escaped,
    // other control characters too; bytes that are not UTF-8 become U+FFFD.
    static std::string Literal(std::string_view value);
};

}  // namespace Tessrin::IOS
