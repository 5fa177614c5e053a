#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tessrin::IOS {

// A message in the ISO/IEC 15434 syntax: the header "[)>" RS, format envelopes each closed by RS, and
// EOT at the end. An envelope starts with its two-digit format indicator and a GS; the data elements of
// the keyed formats (05 GS1 application identifiers, 06 data identifiers, 12 text element
// identifiers) are separated by GS.
class Iso15434Message {
public:
    static bool IsMessage(std::string_view text);
    // The data elements of every keyed envelope in order, format indicators left out; GS1 element
    // strings cut apart. Envelopes of the other formats (EDI, free text, binary) give none.
    static std::vector<std::string> Elements(std::string_view text);
};

}  // namespace Tessrin::IOS
