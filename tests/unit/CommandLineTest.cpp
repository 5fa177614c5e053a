// The application's command line and the payload a --notify hands over, checked before anything is
// sent or started.
#include "shell/CommandLine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "shell/NotificationPayload.h"

namespace Tessrin::IOS {
namespace {

CommandLine Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "TessrinApp");
    return CommandLine::Parse(arguments);
}

TEST(CommandLineTest, OptionsTakeTheirValueInEitherFormAndFlagsNone) {
    const auto line = Parse({"--open", "tessrin://open/x?a=1", "--notify=alert.json", "--backend=sim",
                             "--run-for", "40", "--until-url=/portal/x", "--exit-after-first-page"});
    EXPECT_EQ(line.Link(), "tessrin://open/x?a=1");
    EXPECT_EQ(line.PayloadFile(), "alert.json");
    EXPECT_EQ(line.Value("--backend"), "sim");
    EXPECT_EQ(line.Number("--run-for"), 40);
    EXPECT_EQ(line.Value("--until-url"), "/portal/x");
    EXPECT_TRUE(line.Has("--exit-after-first-page"));
    EXPECT_FALSE(line.Help());
    EXPECT_EQ(line.Value("--screenshot"), "");
    EXPECT_EQ(line.Number("--answer-button"), std::nullopt);
    // A value may itself look like an option or hold '='.
    EXPECT_EQ(Parse({"--answer-alert", "--help"}).Value("--answer-alert"), "--help");
    EXPECT_EQ(Parse({"--open=https://h/x?a=b=c"}).Link(), "https://h/x?a=b=c");
}

TEST(CommandLineTest, HelpInBothSpellings) {
    EXPECT_TRUE(Parse({"--help"}).Help());
    EXPECT_TRUE(Parse({"-h"}).Help());
    EXPECT_TRUE(Parse({"--open", "tessrin://open/x", "--help"}).Help());
    EXPECT_TRUE(Parse({}).Link().empty());
    // The desktop entry's "--open %u" started without a link.
    EXPECT_TRUE(Parse({"--backend=desktop", "--open"}).Link().empty());
}

TEST(CommandLineTest, RefusesWhatItDoesNotKnowOrCannotUse) {
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--notify"}, "--notify needs a value"},
        {{"stray"}, "unknown argument \"stray\""},
        {{"--help=yes"}, "--help takes no value"},
        {{"--run-for", "soon"}, "--run-for needs a whole number"},
        {{"--answer-button=-1"}, "--answer-button needs a whole number"},
        {{"--first-page-timeout", "9999999999999"}, "--first-page-timeout needs a whole number"},
        {{"--backend"}, "--backend needs a value"},
        {{"--open", ""}, "--open needs a link, not an empty text"},
        {{"--open="}, "--open needs a link, not an empty text"},
        {{"--notify", ""}, "--notify needs a file, not an empty text"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.arguments);
            ADD_FAILURE() << c.arguments[0] << " was accepted";
        } catch (const Platform::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
        }
    }
}

TEST(CommandLineTest, UsageNamesEveryCommandOptionAndTheEnvironment) {
    const std::string usage = CommandLine::Usage();
    for (const char* name :
         {"--open", "--notify", "--help", "--backend", "--screenshot", "--exit-after-first-page",
          "--first-page-timeout", "--run-for", "--until-url", "--until-alert", "--until-screenshot",
          "--answer-alert", "--answer-button", "TESSRIN_SETTINGS", "TESSRIN_TEXTS", "TESSRIN_CAMERA_SOURCE",
          "TESSRIN_RECORD_SYSTEM_LINKS", "TESSRIN_DECRYPTION_PASSWORD", "4096"}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
    EXPECT_NE(usage.find("TESSRIN_CODEREADER_MODULE"), std::string::npos);
}

// A later invocation hands the running app the notification's text in place of its file; the running
// app takes no file to open, and a user cannot hand it the text form.
TEST(CommandLineTest, TheRunningAppGetsTheNotificationsTextNeverAFile) {
    const std::string text = R"({"aps": {"alert": "a=b --open x"}})";
    const auto given =
        Parse({"--backend=desktop", "--open", "tessrin://open/x?a=1", "--notify", "alert.json"});
    const auto forwarded =
        CommandLine::Parse(given.WithPayloadText(text).Arguments(), CommandLine::Origin::Forwarded);
    EXPECT_EQ(forwarded.PayloadText(), text);
    EXPECT_EQ(forwarded.PayloadFile(), "");
    EXPECT_EQ(forwarded.Link(), "tessrin://open/x?a=1");
    EXPECT_EQ(forwarded.Value("--backend"), "desktop");

    const auto refused = [](const std::vector<std::string>& arguments, CommandLine::Origin origin) {
        try {
            CommandLine::Parse(arguments, origin);
        } catch (const Platform::Error& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_NE(refused({"TessrinApp", "--notify", "/tmp/fifo"}, CommandLine::Origin::Forwarded)
                  .find("never as a file to open"),
              std::string::npos);
    EXPECT_NE(
        refused({"TessrinApp", "--notify-text", text}, CommandLine::Origin::User).find("unknown argument"),
        std::string::npos);
}

TEST(CommandLineTest, NamesTheOptionsThatOnlyAStartingAppCanDo) {
    EXPECT_TRUE(Parse({"--backend=desktop", "--open", "tessrin://open/x", "--notify", "a.json"})
                    .StartOptions()
                    .empty());
    EXPECT_EQ(Parse({"--screenshot", "f.png"}).StartOptions(), std::vector<std::string>{"--screenshot"});
    EXPECT_EQ(Parse({"--until-url", "/x", "--run-for", "4", "--exit-after-first-page"}).StartOptions(),
              (std::vector<std::string>{"--exit-after-first-page", "--run-for", "--until-url"}));
}

// A payload is refused with what is wrong with it, never parsed beyond the size of a notification.
TEST(NotificationPayloadTest, SaysWhatIsWrongWithAPayload) {
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {R"({"aps": {"alert": 1e400}})", "number overflow parsing '1e400'"},
        {R"({"aps": )", "is not valid JSON: "},
        {R"(["aps"])", "is JSON but not an object"},
        {std::string(200, '[') + std::string(200, ']'), "nested deeper than"},
        {R"({"aps": {"alert": ")" + std::string(NotificationPayload::kMaxBytes, 'x') + "\"}}",
         "larger than 4096 bytes"},
    };
    for (const auto& c : cases) {
        try {
            NotificationPayload::Parse(c.text);
            ADD_FAILURE() << c.text.substr(0, 40) << " was accepted";
        } catch (const Platform::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("[json.exception"), std::string::npos) << error.what();
        }
    }
    const std::string prefix = R"({"aps": {"alert": ")";
    const std::string suffix = "\"}}";
    const std::size_t alertLength = NotificationPayload::kMaxBytes - prefix.size() - suffix.size();
    const std::string atTheLimit = prefix + std::string(alertLength, 'x') + suffix;
    EXPECT_EQ(NotificationPayload::Parse(atTheLimit)["aps"]["alert"].get<std::string>().size(), alertLength);
}

// A folder of its own for a test's files, gone with it.
class PayloadFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessrin-payload-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::string Refusal(const std::string& path, std::chrono::milliseconds limit) {
        try {
            NotificationPayload::ReadFile(path, limit);
        } catch (const Platform::Error& error) {
            return error.what();
        }
        return "accepted";
    }

    std::filesystem::path folder;
};

TEST_F(PayloadFileTest, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
    const auto big = (folder / "big.json").string();
    std::ofstream(big) << R"({"aps": {"alert": ")" << std::string(10 * 1024 * 1024, 'x') << "\"}}";
    const auto small = (folder / "small.json").string();
    std::ofstream(small) << R"({"aps": {"alert": "ready"}})";

    EXPECT_NE(Refusal(big, NotificationPayload::kReadLimit).find(big + " is larger than 4096 bytes"),
              std::string::npos);
    EXPECT_NE(Refusal("/dev/zero", NotificationPayload::kReadLimit).find("is larger than 4096 bytes"),
              std::string::npos);
    EXPECT_NE(Refusal((folder / "missing.json").string(), NotificationPayload::kReadLimit)
                  .find("cannot be read: No such file or directory"),
              std::string::npos);
    EXPECT_NE(
        Refusal(folder.string(), NotificationPayload::kReadLimit).find("cannot be read: Is a directory"),
        std::string::npos);
    EXPECT_EQ(NotificationPayload::Parse(NotificationPayload::ReadFile(small))["aps"]["alert"], "ready");
}

// A FIFO or pipe (such as /dev/stdin) is read to its end; one that nobody writes to, or whose writer
// never closes it, is refused once its time is up, rather than holding the reader for good.
TEST_F(PayloadFileTest, APipeIsReadToItsEndWithinTheTimeLimit) {
    constexpr std::chrono::milliseconds kShort{300};
    const auto fifo = (folder / "payload").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(Refusal(fifo, kShort).find(fifo + " did not end within 300 ms"), std::string::npos);

    const std::string payload = R"({"aps": {"alert": "piped"}})";
    const auto pipeWith = [](const std::string& text, std::array<int, 2>& ends) {
        ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    std::array<int, 2> held{};
    pipeWith(payload.substr(0, 5), held);
    EXPECT_NE(Refusal("/dev/fd/" + std::to_string(held[0]), kShort).find("did not end within 300 ms"),
              std::string::npos);
    ::close(held[0]);
    ::close(held[1]);

    std::array<int, 2> closed{};
    pipeWith(payload, closed);
    ::close(closed[1]);
    EXPECT_EQ(NotificationPayload::ReadFile("/dev/fd/" + std::to_string(closed[0]), kShort), payload);
    ::close(closed[0]);
}

}  // namespace
}  // namespace Tessrin::IOS
