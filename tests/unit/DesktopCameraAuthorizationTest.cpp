// The desktop camera's authorisation follows the camera service's own rule: named picture files
// replace the camera and must all be there; without them a capture device decides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/DesktopCameraAuthorization.h"

namespace {

using Platform::Desktop::DesktopCameraAuthorization;

class DesktopCameraAuthorizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("tessrin-camera-auth-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "dev-with");
        std::filesystem::create_directories(root / "dev-without");
        std::ofstream(root / "dev-with" / "video0") << "";
        std::ofstream(root / "one.png") << "picture";
        std::ofstream(root / "two.png") << "picture";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string Path(const std::string& name) const { return (root / name).string(); }

    std::filesystem::path root;
};

TEST_F(DesktopCameraAuthorizationTest, NamedFilesMustAllExistWhateverTheDevices) {
    struct Case {
        const char* name;
        std::string dev;
        std::string source;
        bool unset;
        int expected;
    };
    const int yes = DesktopCameraAuthorization::kAuthorized;
    const int no = DesktopCameraAuthorization::kRestricted;
    const std::vector<Case> cases = {
        {"device, no variable", "dev-with", "", true, yes},
        {"no device, no variable", "dev-without", "", true, no},
        {"empty variable: the devices decide", "dev-with", "", false, yes},
        {"every file there", "dev-without", Path("one.png") + ":" + Path("two.png"), false, yes},
        {"one of two missing", "dev-without", Path("one.png") + ":" + Path("gone.png"), false, no},
        {"missing file beside a device", "dev-with", Path("gone.png"), false, no},
        {"a folder is no picture", "dev-without", root.string(), false, no},
        {"empty entries are skipped", "dev-without", ":" + Path("one.png") + ":", false, yes},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopCameraAuthorization::StatusFor(Path(c.dev), c.unset ? nullptr : c.source.c_str()),
                  c.expected)
            << c.name;
    }
}

}  // namespace
