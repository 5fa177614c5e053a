// The application's command line and the payload a --notify hands over, checked before anything is
// sent or started.
#include "shell/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

TEST(NotificationPayloadTest, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tessrin-payload-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto big = (folder / "big.json").string();
    std::ofstream(big) << R"({"aps": {"alert": ")" << std::string(10 * 1024 * 1024, 'x') << "\"}}";
    const auto small = (folder / "small.json").string();
    std::ofstream(small) << R"({"aps": {"alert": "ready"}})";

    try {
        NotificationPayload::Read(big);
        ADD_FAILURE() << "a 10 MB payload was accepted";
    } catch (const Platform::Error& error) {
        EXPECT_NE(std::string(error.what()).find(big + " is larger than 4096 bytes"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(NotificationPayload::Read((folder / "missing.json").string()), Platform::Error);
    EXPECT_EQ(NotificationPayload::Read(small)["aps"]["alert"], "ready");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Tessrin::IOS
