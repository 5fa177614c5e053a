// The two domains of the user defaults and their file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"

namespace {

using Platform::UserDefaults;
using Platform::Sim::SimWorld;

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(UserDefaultsTest, PersistentValueWinsOverTheRegisteredDefault) {
    SimWorld world;
    auto& defaults = world.Defaults();
    defaults.RegisterDefaults({{"mode", "registered"}});
    EXPECT_EQ(defaults.StringForKey("mode"), "registered");
    defaults.SetString("mode", "stored");
    EXPECT_EQ(defaults.StringForKey("mode"), "stored");
    defaults.RemoveObject("mode");
    EXPECT_EQ(defaults.StringForKey("mode"), "registered");
}

TEST(UserDefaultsTest, RegisteredValuesNeverReachTheFile) {
    SimWorld world;
    world.Defaults().RegisterDefaults({{"agent", "A"}});
    world.Defaults().SetString("kept", "yes");
    ASSERT_TRUE(world.Defaults().Synchronize());
    EXPECT_FALSE(world.Defaults().HasPersistentValue("agent"));

    world.ReloadDefaults();
    EXPECT_FALSE(world.Defaults().ObjectForKey("agent").has_value());
    EXPECT_EQ(world.Defaults().StringForKey("kept"), "yes");
}

TEST(UserDefaultsTest, UnsynchronisedValuesAreLostOnReload) {
    SimWorld world;
    world.Defaults().SetString("kept", "yes");
    world.ReloadDefaults();
    EXPECT_FALSE(world.Defaults().StringForKey("kept").has_value());
}

TEST(UserDefaultsTest, ReferenceHeldAcrossAReloadStaysUsable) {
    SimWorld world;
    UserDefaults& before = world.Defaults();
    before.SetString("page", "one");
    before.Synchronize();
    world.ReloadDefaults();
    // Code that took the reference before the reload may still use it.
    EXPECT_EQ(before.StringForKey("page"), "one");
    before.SetString("page", "two");
    EXPECT_TRUE(before.Synchronize());
    EXPECT_NE(&before, &world.Defaults());
}

TEST(UserDefaultsTest, SynchronizeLeavesOnlyThePreferencesFile) {
    SimWorld world;
    world.Defaults().SetString("a", "1");
    ASSERT_TRUE(world.Defaults().Synchronize());
    ASSERT_TRUE(world.Defaults().Synchronize());
    const auto folder = std::filesystem::path(world.Defaults().FilePath()).parent_path().string();
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"preferences.json"});
}

TEST(UserDefaultsTest, ConcurrentSynchronizeNeverTearsTheFile) {
    SimWorld world;
    auto& defaults = world.Defaults();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.SetString("key" + std::to_string(t), std::string(2000, static_cast<char>('a' + t)));
                if (!defaults.Synchronize()) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    const auto folder = std::filesystem::path(defaults.FilePath()).parent_path().string();
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"preferences.json"});
    world.ReloadDefaults();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(world.Defaults().StringForKey("key" + std::to_string(t)),
                  std::string(2000, static_cast<char>('a' + t)));
    }
}

TEST(UserDefaultsTest, UnreadableFileStartsEmptyAndIsReplacedOnSynchronize) {
    SimWorld world;
    const std::string path = world.Defaults().FilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "{ torn";
    world.ReloadDefaults();
    EXPECT_FALSE(world.Defaults().ObjectForKey("anything").has_value());
    world.Defaults().SetString("fresh", "1");
    ASSERT_TRUE(world.Defaults().Synchronize());
    world.ReloadDefaults();
    EXPECT_EQ(world.Defaults().StringForKey("fresh"), "1");
}

TEST(UserDefaultsTest, TypedReadsOfOtherKinds) {
    SimWorld world;
    auto& defaults = world.Defaults();
    defaults.SetInteger("n", 12);
    defaults.SetString("text", "34");
    defaults.SetString("word", "abc");
    defaults.SetValue("flag", true);
    EXPECT_EQ(defaults.StringForKey("n"), "12");
    EXPECT_EQ(defaults.IntegerForKey("text"), 34);
    EXPECT_EQ(defaults.IntegerForKey("word"), 0);
    EXPECT_EQ(defaults.IntegerForKey("missing"), 0);
    EXPECT_FALSE(defaults.StringForKey("flag").has_value());
}

}  // namespace
