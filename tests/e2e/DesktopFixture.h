#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "platform/desktop/DesktopBackend.h"
#include "tests/e2e/Patience.h"

namespace E2E {

// Installs the desktop backend with its files in a fresh folder; skips the test without a display.
class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Platform::Desktop::DesktopBackend::DisplayAvailable()) {
            GTEST_SKIP() << "no display: run under xvfb-run";
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tessrin-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Before the toolkit reads them: everything the engine keeps goes under the test's folder.
        ::setenv("XDG_DATA_HOME", (root / "data-home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config-home").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache-home").c_str(), 1);
        // The fonts of every run (ctest sets it too): text measures the same on every machine.
        ::setenv("FONTCONFIG_FILE", TESSRIN_E2E_FONTS_CONF, 0);
        Platform::Desktop::DesktopOptions options;
        options.dataFolder = (root / "data").string();
        options.webDataFolder = (root / "web").string();
        options.preferencesFolder = (root / "preferences").string();
        backend = std::make_unique<Platform::Desktop::DesktopBackend>(options);
    }

    void TearDown() override {
        backend.reset();
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }

    // Seconds on a quiet machine; scaled for a busy one (Patience).
    bool RunUntil(const std::function<bool()>& condition, int seconds = 15) {
        return backend->RunUntil(condition, Patience::Of(seconds));
    }

    template <typename T>
    decltype(auto) Await(const Platform::Task<T>& task, int seconds = 15) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }, seconds)) << "the task did not complete";
        return task.Result();
    }

    std::filesystem::path root;
    std::unique_ptr<Platform::Desktop::DesktopBackend> backend;
};

}  // namespace E2E
