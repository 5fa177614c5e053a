// Linked into every test program: after each test the configured texts, the environment and the plain
// settings a test may set are what they were before it, so a test that changes them (or applies text
// overrides) leaves the next test in the same process what ctest's own process would give it. State
// that lives once per process and cannot be put back is tested in a process of its own (OwnProcess.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/AppSettings.h"
#include "services/StringSetting.h"
#include "tests/support/SavedTexts.h"
#include "web/DownloadHelper.h"

namespace TestSupport {
namespace {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return variables;
}

void RestoreEnvironment(const std::map<std::string, std::string>& saved) {
    for (const auto& [name, value] : Environment()) {
        if (!saved.contains(name)) {
            ::unsetenv(name.c_str());
        }
    }
    for (const auto& [name, value] : saved) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

// The settings the app reads from plain statics.
struct SavedSettings {
    using AppSettings = Tessrin::IOS::AppSettings;
    using DownloadHelper = Tessrin::IOS::DownloadHelper;
    using StringSetting = Tessrin::IOS::StringSetting;

    std::int32_t environment = AppSettings::Environment;
    std::int32_t secondSwitch = AppSettings::SecondSwitch;
    std::optional<std::string> stringSetting = StringSetting::Value;
    std::chrono::seconds stallLimit = DownloadHelper::StallLimit;

    void Restore() const {
        AppSettings::Environment = environment;
        AppSettings::SecondSwitch = secondSwitch;
        StringSetting::Value = stringSetting;
        DownloadHelper::StallLimit = stallLimit;
    }
};

class ProcessStateRestorer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& /*test*/) override {
        texts_.emplace();
        environment_ = Environment();
        settings_ = SavedSettings{};
    }
    void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
        texts_.reset();
        RestoreEnvironment(environment_);
        settings_.Restore();
    }

    std::optional<SavedTexts> texts_;
    std::map<std::string, std::string> environment_;
    SavedSettings settings_;
};

// gtest owns its listeners and deletes them at exit.
const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(
        std::make_unique<ProcessStateRestorer>().release());
    return true;
}();

}  // namespace
}  // namespace TestSupport
