// Chooses the platform backend and starts the application on it.
#include <cstring>
#include <iostream>
#include <string>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"

namespace {

std::string BackendArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--backend=", 10) == 0) {
            return argv[i] + 10;
        }
    }
    return "sim";
}

// The simulation runs the launch headless, answers the notification prompt and reports what it did.
int RunSimulation(int argc, char** argv) {
    using namespace Tessrin::IOS;
    Platform::Sim::SimWorld world;
    world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation) TessrinSim");
    const int result = Program::Main(argc, argv);
    world.Notifications().Answer(true);
    world.RunUntilIdle();

    std::cout << "backend: simulation\n";
    std::cout << "base URL: " << AppDelegate::BaseUrl << "\n";
    std::cout << "home URL: " << AppDelegate::HomeUrl.value_or("") << "\n";
    std::cout << "pending URL: \"" << AppDelegate::PendingUrl.value_or("") << "\"\n";
    std::cout << "user agent: "
              << Platform::UserDefaults::Standard().StringForKey(Texts::UserAgentDefaultsKey).value_or("(none)")
              << "\n";
    std::cout << "platform calls:\n";
    for (const auto& line : world.Journal()) {
        std::cout << "  " << line << "\n";
    }
    std::cout << "analytics events: " << world.Analytics().Events().size() << "\n";
    for (const auto& event : world.Analytics().Events()) {
        std::cout << "  " << event.name;
        for (const auto& [key, value] : event.parameters.value_or(Platform::AnalyticsService::Parameters{})) {
            std::cout << " " << key << "=" << value;
        }
        std::cout << "\n";
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Tessrin::IOS::Texts::LoadOverridesFromEnvironment();
        const std::string backend = BackendArgument(argc, argv);
        if (backend == "sim") {
            return RunSimulation(argc, argv);
        }
        std::cerr << "unknown backend: " << backend << " (use --backend=sim)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "TessrinApp: " << e.what() << "\n";
        return 1;
    }
}
