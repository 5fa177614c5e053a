// The two domains of the user defaults and their file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Console.h"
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

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every launch saves values that mostly have not changed; a save of the values the file already holds
// (written by this store or read at load) leaves it alone, any change is written. The file is given
// the same values in another layout behind the store's back, so a needless write shows.
TEST(UserDefaultsTest, SavingTheValuesTheFileHoldsWritesNothing) {
    SimWorld world;
    const std::string path = world.Defaults().FilePath();
    const std::string compact = R"({"a":"1"})";
    world.Defaults().SetString("a", "1");
    ASSERT_TRUE(world.Defaults().Synchronize());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << compact;

    world.Defaults().SetString("a", "1");
    EXPECT_TRUE(world.Defaults().Synchronize());
    EXPECT_EQ(ReadAll(path), compact);

    world.ReloadDefaults();
    world.Defaults().SetString("a", "1");
    EXPECT_TRUE(world.Defaults().Synchronize());
    EXPECT_EQ(ReadAll(path), compact);

    world.Defaults().SetString("a", "2");
    EXPECT_TRUE(world.Defaults().Synchronize());
    world.ReloadDefaults();
    EXPECT_EQ(world.Defaults().StringForKey("a"), "2");
}

// Equal is not the same: a value of another type is a change even when it compares equal (the integer
// 1 and the number 1.0), and the file must hold the new type.
TEST(UserDefaultsTest, AValueOfAnotherTypeIsSavedEvenWhenItComparesEqual) {
    SimWorld world;
    world.Defaults().SetInteger("n", 1);
    ASSERT_TRUE(world.Defaults().Synchronize());
    ASSERT_EQ(nlohmann::json(1), nlohmann::json(1.0)) << "the case this test is about";

    world.Defaults().SetValue("n", 1.0);
    ASSERT_TRUE(world.Defaults().Synchronize());
    world.ReloadDefaults();
    ASSERT_TRUE(world.Defaults().ObjectForKey("n").has_value());
    EXPECT_TRUE(world.Defaults().ObjectForKey("n")->is_number_float())
        << ReadAll(world.Defaults().FilePath());

    world.Defaults().SetInteger("n", 1);
    ASSERT_TRUE(world.Defaults().Synchronize());
    world.ReloadDefaults();
    EXPECT_TRUE(world.Defaults().ObjectForKey("n")->is_number_integer())
        << ReadAll(world.Defaults().FilePath());
}

// A store with no file yet writes one on its first save, even with no value set; so does one whose
// unreadable file was moved aside.
TEST(UserDefaultsTest, TheFirstSaveWithoutAFileWritesOne) {
    SimWorld world;
    const std::filesystem::path path = world.Defaults().FilePath();
    ASSERT_FALSE(std::filesystem::exists(path));
    world.Defaults().RegisterDefaults({{"agent", "A"}});
    ASSERT_TRUE(world.Defaults().Synchronize());
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(nlohmann::json::parse(ReadAll(path)), nlohmann::json::object());

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "{ torn";
    Platform::Console::SetSink([](std::string_view) {});
    world.ReloadDefaults();
    Platform::Console::SetSink({});
    ASSERT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(world.Defaults().Synchronize());
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(nlohmann::json::parse(ReadAll(path)), nlohmann::json::object());
}

// Records the calls that make a save durable, in order, and can make one of them fail.
class RecordingDisk : public Platform::UserDefaultsDisk {
public:
    bool FlushFile(int fd, const std::string& path) override {
        return Record("flush file " + Name(path)) && UserDefaultsDisk::FlushFile(fd, path);
    }
    bool Rename(const std::string& from, const std::string& to) override {
        return Record("rename " + Name(from) + " to " + Name(to)) && UserDefaultsDisk::Rename(from, to);
    }
    bool FlushFolder(const std::string& folder) override {
        return Record("flush folder " + Name(folder)) && UserDefaultsDisk::FlushFolder(folder);
    }

    std::vector<std::string> steps;
    std::string failing;  // the step that fails, by its first two words

private:
    static std::string Name(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }
    bool Record(const std::string& step) {
        steps.push_back(step);
        return failing.empty() || !step.starts_with(failing);
    }
};

// A kill cannot show a missing flush (the page cache outlives the process), so the order is checked:
// the temporary file reaches the disk before it replaces the old file, and the folder after.
TEST(UserDefaultsTest, ASaveFlushesTheFileThenRenamesThenFlushesTheFolder) {
    SimWorld world;
    const std::filesystem::path path = world.Defaults().FilePath();
    const auto disk = std::make_shared<RecordingDisk>();
    UserDefaults defaults(path.string(), disk);
    defaults.SetString("page", "one");
    ASSERT_TRUE(defaults.Synchronize());
    const std::string temp = "preferences.json.tmp" + std::to_string(::getpid());
    EXPECT_EQ(disk->steps,
              (std::vector<std::string>{"flush file " + temp, "rename " + temp + " to preferences.json",
                                        "flush folder " + path.parent_path().filename().string()}));

    disk->steps.clear();
    defaults.SetString("page", "one");
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_TRUE(disk->steps.empty()) << "nothing changed, nothing to write";
}

// A save that fails at any step reports it, keeps the old file whole (or the new one, once renamed),
// leaves no temporary file, and the next save writes the values again.
TEST(UserDefaultsTest, ASaveThatFailsAtAnyStepIsRetriedByTheNext) {
    for (const std::string failing : {"flush file", "rename", "flush folder"}) {
        SimWorld world;
        const std::filesystem::path path = world.Defaults().FilePath();
        const auto disk = std::make_shared<RecordingDisk>();
        UserDefaults defaults(path.string(), disk);
        defaults.SetString("page", "old");
        ASSERT_TRUE(defaults.Synchronize());

        disk->failing = failing;
        defaults.SetString("page", "new");
        EXPECT_FALSE(defaults.Synchronize()) << failing;
        EXPECT_EQ(FilesIn(path.parent_path().string()), std::vector<std::string>{"preferences.json"})
            << failing;
        EXPECT_EQ(UserDefaults(path.string()).StringForKey("page"), failing == "flush folder" ? "new" : "old")
            << failing;

        disk->failing.clear();
        disk->steps.clear();
        EXPECT_TRUE(defaults.Synchronize()) << failing;
        EXPECT_EQ(disk->steps.size(), 3u) << failing;
        EXPECT_EQ(UserDefaults(path.string()).StringForKey("page"), "new") << failing;
    }
}

// Saves serialise only the entries changed since the previous one; what they write is still every
// value, including those changed, added and removed between saves, and those of a failed save.
TEST(UserDefaultsTest, SavesAfterChangesWriteEveryValue) {
    SimWorld world;
    const std::string path = world.Defaults().FilePath();
    const auto disk = std::make_shared<RecordingDisk>();
    UserDefaults defaults(path, disk);
    defaults.SetString("kept", "k");
    defaults.SetString("changed", "before");
    defaults.SetString("removed", "r");
    defaults.SetInteger("number", 1);
    ASSERT_TRUE(defaults.Synchronize());

    defaults.SetString("changed", "after \"quoted\"\n\u00e9");
    defaults.RemoveObject("removed");
    defaults.SetString("added", "a");
    disk->failing = "rename";
    EXPECT_FALSE(defaults.Synchronize());
    disk->failing.clear();
    defaults.SetValue("number", 1.5);
    defaults.SetValue("list", nlohmann::json::array({1, "two"}));
    ASSERT_TRUE(defaults.Synchronize());

    std::ifstream in(path);
    EXPECT_EQ(nlohmann::json::parse(in), (nlohmann::json{{"kept", "k"},
                                                         {"changed", "after \"quoted\"\n\u00e9"},
                                                         {"added", "a"},
                                                         {"number", 1.5},
                                                         {"list", {1, "two"}}}));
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

// A file the store cannot read keeps the user's values: it is moved aside (and said so), never
// written over, and the store starts empty.
TEST(UserDefaultsTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    const std::string deep = "{\"a\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
    const std::string unreadable[] = {"{ torn", "[1, 2]", "\"text\"", "{\"a\": \"\xff\xfe\"}", deep};
    for (const auto& content : unreadable) {
        SimWorld world;
        const std::filesystem::path path = world.Defaults().FilePath();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        std::vector<std::string> console;
        Platform::Console::SetSink([&](std::string_view line) { console.emplace_back(line); });
        world.ReloadDefaults();
        Platform::Console::SetSink({});

        EXPECT_FALSE(world.Defaults().ObjectForKey("a").has_value());
        world.Defaults().SetString("fresh", "1");
        ASSERT_TRUE(world.Defaults().Synchronize());
        const auto names = FilesIn(path.parent_path().string());
        ASSERT_EQ(names.size(), 2u) << content.substr(0, 20);
        const auto aside = names[0] == "preferences.json" ? names[1] : names[0];
        EXPECT_TRUE(aside.starts_with("preferences.json.unreadable-")) << aside;
        EXPECT_EQ(ReadAll(path.parent_path() / aside), content);
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find(aside), std::string::npos) << console[0];
        world.ReloadDefaults();
        EXPECT_EQ(world.Defaults().StringForKey("fresh"), "1");
    }
}

TEST(UserDefaultsTest, TemporaryFilesOfCutShortSavesAreRemovedOnLoad) {
    SimWorld world;
    const std::filesystem::path path = world.Defaults().FilePath();
    world.Defaults().SetString("kept", "yes");
    ASSERT_TRUE(world.Defaults().Synchronize());
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const std::string gone = path.string() + ".tmp" + std::to_string(child);
    const std::string mine = path.string() + ".tmp" + std::to_string(::getpid());
    const std::string running = path.string() + ".tmp" + std::to_string(::getppid());
    for (const auto& stale : {gone, mine, running}) {
        std::ofstream(stale) << "{\"half";
    }
    world.ReloadDefaults();
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_TRUE(std::filesystem::exists(running)) << "a save still running elsewhere";
    EXPECT_EQ(world.Defaults().StringForKey("kept"), "yes");
}

TEST(UserDefaultsTest, AValueOfAnotherKindReadsAsAbsent) {
    SimWorld world;
    const std::filesystem::path path = world.Defaults().FilePath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << R"({"LastPage": 42, "page": ["x"], "huge": 18446744073709551615, "big": 1e300,
                             "negative": -9223372036854775808, "fraction": -5.7})";
    world.ReloadDefaults();
    auto& defaults = world.Defaults();
    EXPECT_FALSE(defaults.StringForKey("LastPage").has_value());
    EXPECT_FALSE(defaults.StringForKey("page").has_value());
    EXPECT_EQ(defaults.IntegerForKey("huge"), 0);
    EXPECT_EQ(defaults.IntegerForKey("big"), 0);
    EXPECT_EQ(defaults.IntegerForKey("negative"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(defaults.IntegerForKey("fraction"), -5);
}

TEST(UserDefaultsTest, TypedReadsOfOtherKinds) {
    SimWorld world;
    auto& defaults = world.Defaults();
    defaults.SetInteger("n", 12);
    defaults.SetString("text", "34");
    defaults.SetString("word", "abc");
    defaults.SetValue("flag", true);
    EXPECT_FALSE(defaults.StringForKey("n").has_value());
    EXPECT_EQ(defaults.IntegerForKey("text"), 34);
    EXPECT_EQ(defaults.IntegerForKey("word"), 0);
    EXPECT_EQ(defaults.IntegerForKey("missing"), 0);
    EXPECT_FALSE(defaults.StringForKey("flag").has_value());
}

}  // namespace
