#pragma once

#include <string>

namespace Platform {

// A position the location service reported, in degrees.
struct Location {
    double Latitude = 0;
    double Longitude = 0;

    // "<latitude,longitude>", the shortest text that reads back as the same numbers.
    std::string Description() const;
};

// Shortest round-trip text of a coordinate number ("52.52", "-0.1278").
std::string CoordinateText(double degrees);

}  // namespace Platform
