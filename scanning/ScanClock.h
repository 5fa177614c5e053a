#pragma once

#include <string>

namespace Tessrin::IOS {

// The current local time in a strftime format, for the scan flows' console lines.
class ScanClock {
public:
    static std::string Now(const std::string& format);
};

}  // namespace Tessrin::IOS
