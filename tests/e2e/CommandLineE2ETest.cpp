// The TessrinApp program's answers to its command line and configuration, as a caller sees them: the
// exit status and what it printed. A refusal comes before the app starts, so the program ends by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/AppRunFixture.h"

namespace {

using E2E::Child;

class CommandLineE2ETest : public E2E::AppRunFixture {
protected:
    void SetUp() override {
        AppRunFixture::SetUp();
        if (!IsSkipped()) {
            std::ofstream(TextsFile()) << "{}";
        }
    }

    // The exit status, or -1 when the program did not end by itself in time (it had started the app).
    int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> command{TESSRIN_APP_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Child app(command, AppEnvironment(environment), (root / "output.txt").string());
        EXPECT_TRUE(app.Started());
        const int status = app.Wait(std::chrono::seconds(30));
        std::ifstream in(root / "output.txt");
        output = std::string(std::istreambuf_iterator<char>(in), {});
        return status;
    }

#ifdef TESSRIN_LOCAL_PORTAL_BINARY
    // The local portal's exit status; -1 when it did not end by itself in time (it was serving).
    int RunPortal(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{TESSRIN_LOCAL_PORTAL_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Child portal(command, {}, (root / "portal-output.txt").string());
        EXPECT_TRUE(portal.Started());
        const int status = portal.Wait(E2E::Patience::Of(10));
        std::ifstream in(root / "portal-output.txt");
        output = std::string(std::istreambuf_iterator<char>(in), {});
        return status;
    }
#endif

    std::string File(const std::string& name, const std::string& content) {
        const auto path = (root / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string output;
};

TEST_F(CommandLineE2ETest, HelpPrintsTheUsageAndAnUnknownArgumentIsRefusedWithIt) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(output.find("Usage: TessrinApp"), std::string::npos) << output;
    for (const char* variable : {"TESSRIN_TEXTS", "TESSRIN_SETTINGS", "TESSRIN_WINDOW_SIZE"}) {
        EXPECT_NE(output.find(variable), std::string::npos) << variable << " is not named:\n" << output;
    }

    EXPECT_EQ(Run({"--backend=desktop", "--bogus"}), 2);
    EXPECT_NE(output.find("unknown argument \"--bogus\""), std::string::npos) << output;
    EXPECT_NE(output.find("Usage: TessrinApp"), std::string::npos) << output;
}

TEST_F(CommandLineE2ETest, TheLocalPortalsHelpNamesEveryOptionAndABadArgumentIsRefusedSayingWhy) {
#ifdef TESSRIN_LOCAL_PORTAL_BINARY
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(RunPortal({help}), 0) << help;
        EXPECT_NE(
            output.find("usage: tessrin-local-portal [--port N] [--keep N] [--texts-out FILE] [--home PATH]"),
            std::string::npos)
            << output;
    }
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--port", "abc"}, "--port needs a whole number from 0 to 65535, not \"abc\""},
        {{"--port", "65536"}, "--port needs a whole number from 0 to 65535, not \"65536\""},
        {{"--port", "-1"}, "--port needs a whole number from 0 to 65535, not \"-1\""},
        {{"--port", "80x"}, "--port needs a whole number from 0 to 65535, not \"80x\""},
        {{"--keep", "some"}, "--keep needs a whole number"},
        {{"--home", "portal/start"}, "--home needs a path that starts with /"},
        {{"--port"}, "--port needs a value"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunPortal(c.arguments), 2) << c.arguments[0];
        EXPECT_NE(output.find("tessrin-local-portal: " + c.said), std::string::npos) << output;
        EXPECT_NE(output.find("usage: tessrin-local-portal"), std::string::npos) << output;
    }
#endif
}

// A second portal on a port in use ends saying so, rather than listen beside the first.
TEST_F(CommandLineE2ETest, ASecondLocalPortalOnAPortInUseEndsSayingSo) {
#ifdef TESSRIN_LOCAL_PORTAL_BINARY
    StartPortal();
    const std::string port = std::to_string(LocalPortalPort());
    EXPECT_EQ(RunPortal({"--port", port}), 1) << output;
    EXPECT_NE(output.find("cannot listen on 127.0.0.1:" + port + " (is another portal running?)"),
              std::string::npos)
        << output;
#endif
}

// With no app running, a link or payload that cannot be used is refused, and no app starts.
TEST_F(CommandLineE2ETest, ALinkOrPayloadThatCannotBeUsedIsRefusedBeforeTheAppStarts) {
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"--open", "garbage"}, "the link was not opened: not an absolute URI"},
        {{"--open", "tessrin:@evil.example/login"},
         "the link was not opened: the link's path is not absolute"},
        {{"--open", "ftp://127.0.0.1/portal/x"}, "the application does not open ftp links"},
        // A browser reads host evil.example here, GLib 127.0.0.1 (the portal's).
        {{"--open", "http://evil.example\\@127.0.0.1:18080/portal/app/linked"},
         "the link was not opened: not an absolute URI"},
        {{"--open", ""}, "--open needs a link, not an empty text"},
        {{"--notify", (root / "missing.json").string()}, "cannot be read"},
        {{"--notify", File("big.json", R"({"aps": {"alert": ")" + std::string(10 << 20, 'x') + "\"}}")},
         "is larger than 4096 bytes"},
        {{"--notify", File("overflow.json", R"({"aps": {"alert": "x", "badge": 1e400}})")},
         "number overflow parsing '1e400'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--backend=desktop"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(Run(arguments), 2) << c.arguments[1];
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("evil.example"), std::string::npos) << "the link is repeated: " << output;
    }
}

// A window size that cannot be used is a bad configuration: refused with what is wrong, exit 2.
TEST_F(CommandLineE2ETest, AWindowSizeThatCannotBeUsedIsRefusedSayingWhy) {
    const struct {
        std::string value;
        std::string said;
    } cases[] = {
        {"abc", "TESSRIN_WINDOW_SIZE=abc: the size must read WIDTHxHEIGHT in whole pixels above 0"},
        {"99999x99999", "TESSRIN_WINDOW_SIZE=99999x99999: the window can be at most 8192x8192"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"--backend=desktop"}, {"TESSRIN_WINDOW_SIZE=" + c.value}), 2) << c.value;
        EXPECT_NE(output.find("TessrinApp: " + c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("must read WIDTHxHEIGHT, not"), std::string::npos) << output;
    }
}

TEST_F(CommandLineE2ETest, ATextsFileThatCannotWorkIsRefusedNamingTheFileAndTheText) {
    File("texts.json", R"({"BaseUrlEnvironment0": ""})");
    EXPECT_EQ(Run({"--backend=desktop"}), 2);
    EXPECT_NE(output.find(TextsFile() + " (TESSRIN_TEXTS): configured text BaseUrlEnvironment0 is empty"),
              std::string::npos)
        << output;

    File("texts.json", R"({"AlertOkTitle": )");
    EXPECT_EQ(Run({"--backend=sim"}), 2);
    EXPECT_NE(output.find(TextsFile() + " (TESSRIN_TEXTS): not valid JSON"), std::string::npos) << output;
}

// A settings file that was named but is not there is reported; the app still starts.
TEST_F(CommandLineE2ETest, ANamedSettingsFileThatDoesNotExistIsReported) {
    const std::string missing = (root / "no-settings.json").string();
    EXPECT_EQ(Run({"--backend=sim"}, {"TESSRIN_SETTINGS=" + missing}), 0);
    EXPECT_NE(output.find("The settings file " + missing + " named by TESSRIN_SETTINGS does not exist"),
              std::string::npos)
        << output;
}

// With no password the stored "encrypted" values are protected by nothing: the start says so, and says
// nothing of it when there is one.
TEST_F(CommandLineE2ETest, AStartWithoutADecryptionPasswordSaysSo) {
    const std::string settings = File("settings.json", R"({"DecryptionPassword": "from the file"})");
    ::chmod(settings.c_str(), 0600);
    const std::string said = "no DecryptionPassword is configured";
    EXPECT_EQ(Run({"--backend=sim"}, {"TESSRIN_SETTINGS=" + settings}), 0);
    EXPECT_EQ(output.find(said), std::string::npos) << output;

    File("settings.json", "{}");
    EXPECT_EQ(Run({"--backend=sim"}, {"TESSRIN_SETTINGS=" + settings, "TESSRIN_DECRYPTION_PASSWORD="}), 0);
    EXPECT_NE(output.find(said), std::string::npos) << output;
}

}  // namespace
