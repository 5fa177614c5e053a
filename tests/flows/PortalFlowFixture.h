#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Console.h"
#include "platform/sim/SimCameraAuthorization.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/OwnProcess.h"
#include "web/TessrinWkController.h"

namespace Flows {

// The app launched on the simulation backend with a portal that answers the request probe; console
// lines are kept so stand-ins and log lines can be checked.
class PortalFlowFixture : public ::testing::Test {
protected:
    using Controller = Tessrin::IOS::Views::TessrinWkController;

    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        using Tessrin::IOS::Texts;
        world.Web().Answer(Texts::RequestProbeScript, "complete");
        world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation)");
        world.Web().Answer(Texts::StartModeScript, "");
        world.Web().Answer(Texts::ScanTargetScript, "");
        Platform::Console::SetSink([this](const std::string& line) { console.push_back(line); });
    }
    void TearDown() override { Platform::Console::SetSink({}); }

    void Launch() {
        Tessrin::IOS::Program::Main(0, nullptr);
        world.RunUntilIdle();
    }

    Controller& Container() {
        auto delegate = std::dynamic_pointer_cast<Tessrin::IOS::AppDelegate>(world.App().Delegate());
        return *delegate->WebContainer;
    }
    Platform::WebView& WebView() { return *Controller::SharedWebView; }
    Platform::Sim::SimCameraAuthorization& Camera() {
        return dynamic_cast<Platform::Sim::SimCameraAuthorization&>(
            Platform::Backend::Get<Platform::CameraAuthorization>());
    }
    // A portal page: an absolute path (a configured page text) goes on the base URL as it is, a relative
    // one under the portal's pages.
    static std::string Portal(const std::string& path) {
        return Tessrin::IOS::AppDelegate::BaseUrl + (path.starts_with('/') ? path : "/portal/" + path);
    }

    int JournalCount(const std::string& entry) {
        const auto journal = world.Web().Journal();
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
    int ConsoleLinesStartingWith(const std::string& prefix) const {
        return static_cast<int>(std::count_if(console.begin(), console.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }
    std::vector<std::string> ScriptsEvaluated() { return world.Web().EvaluatedScripts(); }
    bool Evaluated(const std::string& script) { return world.Web().Evaluated(script); }
    bool HasEvent(const std::string& name, const std::string& value) {
        const auto& events = world.Analytics().Events();
        return std::any_of(events.begin(), events.end(), [&](const auto& event) {
            return event.name == name && event.parameters &&
                   event.parameters->count(Tessrin::IOS::Texts::EventValueParameter) &&
                   event.parameters->at(Tessrin::IOS::Texts::EventValueParameter) == value;
        });
    }
    // Runs the handler to its end and gives its result.
    bool Handle(const std::string& url,
                Platform::NavigationType type = Platform::NavigationType::LinkActivated) {
        const auto task =
            Container().HandlePageRequestAsync(WebView(), {.url = url}, static_cast<long>(type));
        world.RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted()) << url;
        return task.Result();
    }

    Platform::Sim::SimWorld world;
    std::vector<std::string> console;
};

}  // namespace Flows
