#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace TestSupport {

// Whether a file whose path contains the text is mapped into this process: tells a library loaded
// on first use from one linked into the program.
inline bool Mapped(std::string_view library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}

}  // namespace TestSupport
