#pragma once

namespace Platform {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Size GetSize() const { return {width, height}; }
    Rect Bounds() const { return {0, 0, width, height}; }
    bool operator==(const Rect&) const = default;
};

}  // namespace Platform
