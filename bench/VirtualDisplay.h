#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Bench {

// Benches that open windows run themselves again under a virtual X server when there is no display.
// xvfb-run picks a free display number; TESSRIN_BENCH_DISPLAY=N chooses it, so a bench can run beside
// other work that uses displays of its own.
class VirtualDisplay {
public:
    static void RerunUnderXvfbIfNoDisplay(int argc, char** argv) {
        if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
            std::getenv("TESSRIN_BENCH_UNDER_XVFB") != nullptr) {
            return;
        }
        ::setenv("TESSRIN_BENCH_UNDER_XVFB", "1", 1);
        std::vector<std::string> arguments{"xvfb-run"};
        if (const char* display = std::getenv("TESSRIN_BENCH_DISPLAY");
            display != nullptr && *display != '\0') {
            arguments.push_back(std::string("--server-num=") + display);
        } else {
            arguments.push_back("-a");
        }
        arguments.insert(arguments.end(), {"-s", "-screen 0 1024x768x24 -nolisten tcp"});
        arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
        arguments.insert(arguments.end(), argv + 1, argv + argc);
        std::vector<char*> argvOut;
        for (auto& argument : arguments) {
            argvOut.push_back(argument.data());
        }
        argvOut.push_back(nullptr);
        ::execvp("xvfb-run", argvOut.data());
        std::perror("no display and cannot run xvfb-run");
        std::exit(1);
    }
};

}  // namespace Bench
