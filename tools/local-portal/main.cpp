// tessrin-local-portal: the loopback stand-in for the portal and its back end.
#include <algorithm>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/local-portal/LocalPortal.h"

namespace {

struct Options {
    int port = -1;
    std::size_t keep = 100;
    std::string textsOut;
    std::string home;
};

void Usage(std::ostream& out) {
    out << "usage: tessrin-local-portal [--port N] [--keep N] [--texts-out FILE] [--home PATH]\n"
           "  --port N         listen on 127.0.0.1:N instead of the port of BaseUrlEnvironment0 (0: any\n"
           "                   free port)\n"
           "  --keep N         keep the last N requests for GET /__recorded (default 100)\n"
           "  --texts-out FILE write a TESSRIN_TEXTS file that points the app at this portal\n"
           "  --home PATH      send visitors of the origin (the app's first page) to PATH?QUERY\n"
           "                   instead of the start page, e.g. /portal/start?update=forced\n"
           "  -h, --help       print this text and exit\n";
}

// A whole number from min to max; throws std::invalid_argument saying what the option needs.
int Number(const std::string& option, const std::string& text, int min, int max) {
    int number = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (status != std::errc() || end != text.data() + text.size() || number < min || number > max) {
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max) + ", not \"" + text + "\"");
    }
    return number;
}

// Throws std::invalid_argument naming the argument that cannot be used.
Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument != "--port" && argument != "--keep" && argument != "--texts-out" &&
            argument != "--home") {
            throw std::invalid_argument("unknown argument \"" + argument + "\"");
        }
        if (i + 1 >= argc) {
            throw std::invalid_argument(argument + " needs a value");
        }
        const std::string value = argv[++i];
        if (argument == "--port") {
            // 0: any free port.
            options.port = Number(argument, value, 0, 65535);
        } else if (argument == "--keep") {
            options.keep = static_cast<std::size_t>(std::max(1, Number(argument, value, 0, INT_MAX)));
        } else if (argument == "--texts-out") {
            options.textsOut = value;
        } else if (!value.starts_with("/")) {
            throw std::invalid_argument("--home needs a path that starts with /, not \"" + value + "\"");
        } else {
            options.home = value;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Tessrin::Tools;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(std::cout);
            return 0;
        }
    }
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "tessrin-local-portal: " << error.what() << "\n\n";
        Usage(std::cerr);
        return 2;
    }
    try {
        // Stop on Ctrl-C or TERM: a waiting thread takes the signal and stops the server.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        PortalTexts texts = PortalTexts::FromBuild();
        const std::string configured = texts.Get("BaseUrlEnvironment0");
        LocalPortal portal(texts, configured, options.port, options.keep);
        portal.SetHome(options.home);
        if (!portal.Bind()) {
            std::cerr << "tessrin-local-portal: cannot listen on " << LocalPortal::kHost << ":"
                      << portal.Port() << " (is another portal running?)\n";
            return 1;
        }
        std::cout << "Tessrin local portal: " << portal.BaseUrl() << "\n"
                  << "  start page: " << portal.Links().StartPageUrl() << "\n"
                  << "  requests:   "
                  << "http://" << LocalPortal::kHost << ":" << portal.Port() << LocalPortal::kRecordedPath
                  << "\n";
        const auto overrides = portal.TextOverridesForPort();
        if (!overrides.empty()) {
            std::cout << "  the app's texts name " << configured << "; use the base URL above";
            if (!options.textsOut.empty()) {
                std::ofstream(options.textsOut) << overrides.dump(2) << "\n";
                std::cout << " (TESSRIN_TEXTS=" << options.textsOut << ")";
            }
            std::cout << "\n";
        }
        for (const auto& name : portal.Pages().UnboundScripts()) {
            std::cout << "  note: the pages cannot answer the script of " << name << "\n";
        }
        std::cout.flush();

        std::thread stopper([&portal, signals] {
            int received = 0;
            sigwait(&signals, &received);
            portal.Stop();
        });
        const bool served = portal.Run();
        if (stopper.joinable()) {
            pthread_kill(stopper.native_handle(), SIGTERM);
            stopper.join();
        }
        return served ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "tessrin-local-portal: " << e.what() << "\n";
        return 1;
    }
}
