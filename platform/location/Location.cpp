#include "platform/location/Location.h"

#include <array>
#include <charconv>

namespace Platform {

std::string CoordinateText(double degrees) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), degrees);
    return std::string(buffer.data(), result.ptr);
}

std::string Location::Description() const {
    return "<" + CoordinateText(Latitude) + "," + CoordinateText(Longitude) + ">";
}

}  // namespace Platform
