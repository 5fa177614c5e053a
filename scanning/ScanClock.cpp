#include "scanning/ScanClock.h"

#include <array>
#include <ctime>

namespace Tessrin::IOS {

std::string ScanClock::Now(const std::string& format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 256> buffer{};
    const auto length = std::strftime(buffer.data(), buffer.size(), format.c_str(), &local);
    return {buffer.data(), length};
}

}  // namespace Tessrin::IOS
