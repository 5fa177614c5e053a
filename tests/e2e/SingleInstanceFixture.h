#pragma once

// A running app and later invocations of the TessrinApp program that hand it their command line, over a
// private session bus.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/Patience.h"

namespace E2E {

class SingleInstanceFixture : public AppRunFixture {
protected:
    void StartBus() {
        const std::string socket = (root / "bus").string();
        bus =
            std::make_unique<Child>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                             "--nopidfile", "--address=unix:path=" + socket},
                                    std::vector<std::string>{}, (root / "bus-output.txt").string());
        ASSERT_TRUE(bus->Started());
        const auto deadline = std::chrono::steady_clock::now() + Patience::Of(10);
        while (!fs::exists(socket)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the session bus did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        busAddress = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket;
    }

    // The running app, ended by its own watch once the page or alert is there (or after its time);
    // its standard input is the given descriptor, or the test's.
    void StartApp(const std::vector<std::string>& watch, int input = -1) {
        std::vector<std::string> arguments{TESSRIN_APP_BINARY,     "--backend=desktop",  "--run-for",
                                           Patience::Argument(40), "--until-screenshot", Picture()};
        arguments.insert(arguments.end(), watch.begin(), watch.end());
        app = std::make_unique<Child>(arguments, AppEnvironment({busAddress}),
                                      (root / "app-output.txt").string(), input);
        ASSERT_TRUE(app->Started());
        // Up once its launch has reported the device token.
        ASSERT_TRUE(WaitForLog(Tessrin::IOS::Texts::TokenReceivedValue)) << "the app did not start";
    }

    bool WaitForLog(const std::string& value) const {
        const auto deadline = std::chrono::steady_clock::now() + Patience::Of(20);
        while (!Logged(value)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // A second invocation, its standard input the given descriptor or the test's; its exit code is
    // what the running app answered, -1 when it did not end in time. What it printed is then in
    // SenderOutput().
    int Send(const std::vector<std::string>& arguments, int input = -1) {
        std::vector<std::string> command{TESSRIN_APP_BINARY, "--backend=desktop"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Child sender(command, AppEnvironment({busAddress}), (root / "sender-output.txt").string(), input);
        EXPECT_TRUE(sender.Started());
        return sender.Wait(Patience::Of(20));
    }

    std::string SenderOutput() const {
        std::ifstream in(root / "sender-output.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string Picture() const { return (root / "window.png").string(); }

    std::unique_ptr<Child> bus;
    std::unique_ptr<Child> app;
    std::string busAddress;
};

}  // namespace E2E
