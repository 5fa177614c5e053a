#include "services/FileLogger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Error.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 2026-03-14 23:59:58 UTC
constexpr std::chrono::system_clock::time_point kLateEvening{std::chrono::seconds(1773532798)};

class FileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        Texts::LogFileDateFormat = "%Y-%m-%d";
        Texts::LogFileNamePrefix = "_tessrin_";
        Texts::LogFileNameSuffix = ".log";
        Texts::LogLineFormat = "{0} {1}";
        Texts::ExceptionHeaderFormat = "[{0}] {1} | {2}";
        Texts::ExceptionHeaderEnd = "<end>";
        Texts::ExceptionDataFormat = "<{0}={1}>";
        Texts::InnerExceptionHeaderFormat = "(inner {0} | {1})";
        Texts::InnerExceptionHeaderEnd = "<inner end>";
        FileLogger::UseClock([this] { return now; });
    }
    void TearDown() override { FileLogger::UseClock({}); }

    std::string DataFile(const std::string& name) const {
        return world.GetPaths().LocalApplicationData() + "/" + name;
    }

    Platform::Sim::SimWorld world;
    std::chrono::system_clock::time_point now = kLateEvening;
};

TEST_F(FileLoggerTest, EntriesOfOneDateShareAFileAndANewDateStartsAnother) {
    const std::string first = FileLogger::Log(AppVariant::Portal, "one");
    const std::string second = FileLogger::Log(AppVariant::Portal, "");
    now += 2s;  // past midnight
    const std::string third = FileLogger::Log(AppVariant::Portal, "three");

    EXPECT_EQ(first, DataFile("2026-03-14_tessrin_portal.log"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, DataFile("2026-03-15_tessrin_portal.log"));
    EXPECT_EQ(ReadAll(first), "03/14/2026 23:59:58 one\n03/14/2026 23:59:58 \n");
    EXPECT_EQ(ReadAll(third), "03/15/2026 00:00:00 three\n");
}

TEST_F(FileLoggerTest, NeverTruncatesAnExistingFile) {
    const std::string path = DataFile("2026-03-14_tessrin_portal.log");
    std::ofstream(path) << "kept\n";
    FileLogger::Log(AppVariant::Portal, "added");
    EXPECT_EQ(ReadAll(path), "kept\n03/14/2026 23:59:58 added\n");
}

// Whatever a line or an error report says, a URL's user information does not reach the file.
TEST_F(FileLoggerTest, NoEntryKeepsAUrlsUserInformation) {
    const std::string path =
        FileLogger::Log(AppVariant::Portal, "Download: https://user:secret@files.example/a.pdf?t=1");
    FileLogger::LogException(AppVariant::Portal,
                             Platform::Error("Could not open http://name:pw@host.example/x", "IOException"));
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("name:pw"), std::string::npos) << text;
    EXPECT_NE(text.find("https://***@files.example/a.pdf?t=1"), std::string::npos) << text;
    EXPECT_NE(text.find("http://***@host.example/x"), std::string::npos) << text;
}

TEST_F(FileLoggerTest, ExceptionWithoutDataOrInnerIsHeaderAndEndOnly) {
    const Platform::Error error("plain");
    const std::string path = FileLogger::LogException(AppVariant::Portal, error);
    EXPECT_EQ(ReadAll(path), "[03/14/2026 23:59:58] plain | " + error.StackTrace() + "<end>\n");
}

TEST_F(FileLoggerTest, ReportListsDataInOrderThenInnerErrorsNearestFirst) {
    Platform::Error innermost("disk full");
    innermost.AddData("device", "sda");
    const Platform::Error middle("write failed", innermost);
    Platform::Error outer("save failed", middle);
    outer.AddData("file", "a.pdf").AddData("attempt", "2");

    const std::string expected = "[03/14/2026 23:59:58] save failed | " + outer.StackTrace() + "<end>" +
                                 "<file=a.pdf><attempt=2>" + "(inner write failed | " + middle.StackTrace() +
                                 ")" + "<inner end>" + "(inner disk full | " + innermost.StackTrace() + ")" +
                                 "<inner end><device=sda>";
    EXPECT_EQ(FileLogger::FormatException(outer), expected);
}

TEST_F(FileLoggerTest, FormatsKeepBracesAndRejectMissingArguments) {
    EXPECT_EQ(FileLogger::ApplyFormat("{{{0}}} {1}{0}", {"a", "b"}), "{a} ba");
    for (const std::string bad : {"{2}", "{x}", "{0", "{}"}) {
        EXPECT_THROW(FileLogger::ApplyFormat(bad, {"a", "b"}), Platform::Error) << bad;
    }
}

TEST_F(FileLoggerTest, AFolderThatCannotBeWrittenRaisesToTheCaller) {
    EXPECT_THROW(FileLogger::AppendToFile(DataFile("missing/folder.log"), "x"), Platform::Error);
}

// A pipe takes a large write in pieces whenever it is full, so without the lock the entries of
// several threads would mix there (a regular file hides that: one append there is never split).
TEST_F(FileLoggerTest, ConcurrentEntriesNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kEntries = 4;
    constexpr std::size_t kBodySize = 150000;
    const std::string fifo = DataFile("shared.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // also keeps a writer: no early EOF
    ASSERT_GE(reader, 0);
    const std::size_t total = kThreads * kEntries * (kBodySize + 3);
    std::string received;
    std::thread slowReader([&] {
        char chunk[512];
        while (received.size() < total) {
            const auto count = ::read(reader, chunk, sizeof chunk);
            if (count <= 0) {
                break;
            }
            received.append(chunk, static_cast<std::size_t>(count));
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string entry =
                std::to_string(t) + std::string(kBodySize, static_cast<char>('a' + t)) + std::to_string(t);
            for (int i = 0; i < kEntries; ++i) {
                FileLogger::AppendToFile(fifo, entry);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    slowReader.join();
    ::close(reader);

    std::istringstream lines(received);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_EQ(line.size(), kBodySize + 2);
        const char mark = line.front();
        ASSERT_EQ(line.back(), mark);
        ASSERT_EQ(line.find_first_not_of(static_cast<char>('a' + (mark - '0')), 1), line.size() - 1);
    }
    EXPECT_EQ(count, kThreads * kEntries);
}

TEST_F(FileLoggerTest, AnEntryAfterATornOneStartsOnANewLine) {
    const std::string path = DataFile("torn.log");
    std::ofstream(path, std::ios::binary) << "whole entry\npiece of a killed ent";
    FileLogger::AppendToFile(path, "next entry");
    FileLogger::AppendToFile(path, "and one more");
    EXPECT_EQ(ReadAll(path), "whole entry\npiece of a killed ent\nnext entry\nand one more\n");
}

TEST_F(FileLoggerTest, ALongDateFormatStillDatesTheName) {
    Texts::LogFileDateFormat = std::string(300, 'x') + "%Y-%m-%d";
    EXPECT_EQ(FileLogger::BuildDatedName("_m", ".log"), std::string(300, 'x') + "2026-03-14_m.log");
}

}  // namespace
}  // namespace Tessrin::IOS
