// The application itself on the desktop backend: the TessrinApp program against the local portal
// program, each in its own process, as a user would run them.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/e2e/SingleInstanceFixture.h"
#include "tests/e2e/WindowPicture.h"

namespace {

namespace fs = std::filesystem;
using E2E::Child;
using E2E::FreePort;

class AppLaunchTest : public E2E::AppRunFixture {};

// The share of the picture below its top bar that shows the portal page's own colours (its background
// or its heading): a window with native views but no web content has none.
double PortalColourShare(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        g_error_free(error);
        return 0;
    }
    constexpr int kTop = 100;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::size_t portal = 0;
    std::size_t all = 0;
    for (int y = kTop; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* p =
                pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
            const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            portal += (rgb == 0xf4f7fa || rgb == 0x0b5394) ? 1 : 0;
            ++all;
        }
    }
    g_object_unref(pixbuf);
    return all == 0 ? 0 : static_cast<double>(portal) / static_cast<double>(all);
}

// The picture shows the page whether the engine draws it itself or through its accelerated compositor
// (the engine's default on a display that has one; the tests otherwise turn it off).
TEST_F(AppLaunchTest, LaunchesToTheFirstPortalPageAndItsPictureShowsThePage) {
    StartPortal();
    for (const char* compositing : {"WEBKIT_DISABLE_COMPOSITING_MODE=1", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
        SCOPED_TRACE(compositing);
        const auto picture = (root / "first-page.png").string();
        fs::remove(picture);
        ASSERT_EQ(RunApp({"--screenshot", picture, "--first-page-timeout", E2E::Patience::Argument(30)}, {},
                         {compositing}),
                  0);
        ASSERT_TRUE(fs::exists(picture));
        const double portalShare = PortalColourShare(picture);
        EXPECT_GT(portalShare, 0.25) << "the window picture shows no portal page";
        if (portalShare <= 0.25) {
            // Kept past the test's folder for a look.
            const auto kept =
                fs::temp_directory_path() / ("tessrin-e2e-first-page-" + std::to_string(::getpid()) + ".png");
            fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
            std::cerr << "the window picture is kept at " << kept << "\n";
        }
        EXPECT_FALSE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) << "the offline page was shown";
    }
}

// The smallest window, asked for with a smaller size: the app says it raised it, and the scanner's title,
// which waits behind the page until a scan, does not show in the status bar's strip above the page.
TEST_F(AppLaunchTest, ASmallerWindowOpensAtTheSmallestSizeWithNoScannerTitleAboveThePage) {
    StartPortal();
    const auto picture = (root / "smallest.png").string();
    ASSERT_EQ(RunApp({"--screenshot", picture, "--first-page-timeout", E2E::Patience::Argument(30)}, {},
                     {"TESSRIN_WINDOW_SIZE=10x10"}),
              0);
    bool said = false;
    for (const auto& line : AppOutput()) {
        said = said || line ==
                           "TessrinApp: TESSRIN_WINDOW_SIZE=10x10 is smaller than the smallest window, "
                           "240x320: the window opens at 240x320";
    }
    EXPECT_TRUE(said) << "the raised size was not said";
    ASSERT_EQ(E2E::PictureSize(picture), (Platform::Size{240, 320}));
    const auto red = [](E2E::Rgb p) { return p.red > 180 && p.green < 90 && p.blue < 90; };
    EXPECT_EQ(E2E::CountPixels(picture, {0, 0, 240, 20}, red), 0) << "red text in the status bar's strip";
}

TEST_F(AppLaunchTest, ShowsTheOfflinePageWhenThePortalIsDownAtLaunch) {
    // Without a network the app knows at once (with one, a portal that does not answer meets the
    // 120-second load watchdog instead). A network namespace of its own gives the app no routes.
    if (std::system("unshare -n true > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cannot start the app without a network here (unshare -n)";
    }
    // Texts that point at a port where nothing listens.
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", "http://127.0.0.1:" + std::to_string(FreePort())}};
    }
    ASSERT_EQ(RunApp({"--exit-after-first-page", "--first-page-timeout", E2E::Patience::Argument(30)},
                     {"/usr/bin/unshare", "-n"}),
              0);
    EXPECT_TRUE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) << "no offline page";
}

// The network is up and the portal refuses the connection: the first page fails (one console line), the
// offline page comes at once, and the page checks the portal every few seconds and goes to the page the
// launch asked for by itself once it answers. The app runs in a network of its own with a route out, where the
// local portal starts later, as a portal coming back would.
TEST_F(AppLaunchTest, OfflinePageReturnsToThePortalByItselfOnceItAnswers) {
#ifdef TESSRIN_LOCAL_PORTAL_BINARY
    if (std::system("unshare -n sh -c 'ip link set lo up && ip link add t0 type veth peer name t1' "
                    "> /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cannot give the app a network of its own here (unshare -n, ip, veth)";
    }
    const int port = FreePort();
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(port);
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", baseUrl}};
    }
    const auto portalUp = root / "portal-up";
    // The portal waits for the test's word; the app's exit code is the script's.
    const std::string script =
        "ip link set lo up && ip link add t0 type veth peer name t1 && ip link set t0 up && ip link set t1 "
        "up &&"
        " ip addr add 10.99.0.1/24 dev t0 && ip route add default via 10.99.0.2 || exit 90\n"
        "\"$0\" --backend=desktop --run-for " +
        E2E::Patience::Argument(200) +
        " --until-url /portal/start & app=$!\n"
        "while [ ! -e \"$1\" ]; do kill -0 $app 2>/dev/null || exit 91; sleep 0.1; done\n"
        "\"$2\" --port \"$3\" > \"$4\" 2>&1 & portal=$!\n"
        "wait $app; code=$?\n"
        "kill $portal 2>/dev/null; wait $portal 2>/dev/null\n"
        "exit $code\n";
    Child app({"/usr/bin/unshare", "-n", "/bin/sh", "-c", script, TESSRIN_APP_BINARY, portalUp.string(),
               TESSRIN_LOCAL_PORTAL_BINARY, std::to_string(port), (root / "portal-output.txt").string()},
              AppEnvironment(), (root / "app-output.txt").string());
    ASSERT_TRUE(app.Started());

    // The offline page's first tries fail: it must keep trying.
    const auto deadline = std::chrono::steady_clock::now() + E2E::Patience::Of(150);
    while (!Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no offline page";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::seconds(8));
    std::ofstream(portalUp) << "up";

    EXPECT_EQ(app.Wait(E2E::Patience::Of(45)), 0) << "the portal's start page was not reached";
    int failureLines = 0;
    for (const auto& line : AppOutput()) {
        if (line.starts_with(Tessrin::IOS::Texts::FirstPageFailedLogPrefix)) {
            ++failureLines;
            EXPECT_NE(line.find(baseUrl), std::string::npos) << line;
        }
    }
    EXPECT_EQ(failureLines, 1);
#else
    GTEST_SKIP() << "the local portal is not built";
#endif
}

// A portal whose pages click their own links once loaded: an in-page link then a link out, a page with
// a frame whose link is clicked, and a script navigation to the last page. The walk starts at the
// origin, the base URL the app opens first.
void ServeLinkWalk(E2E::LoopbackServer& server) {
    const auto page = [](const std::string& title, const std::string& body, const std::string& onLoad) {
        return "<!DOCTYPE html><html><head><title>" + title + "</title><script>window.onload = () => {" +
               onLoad + "};</script></head><body><h1 id=\"top\">" + title + "</h1>" + body + "</body></html>";
    };
    const auto serve = [&server](const std::string& path, const std::string& html) {
        server.Routes().Get(path, [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html");
        });
    };
    const std::string clickNext = "setTimeout(() => document.getElementById('next').click(), 100);";
    serve("/", page("walk-1",
                    "<a id=\"part\" href=\"#part\">part</a> <a id=\"next\" href=\"/portal/walk/2\">next</a>",
                    "document.getElementById('part').click();" + clickNext));
    serve("/portal/walk/2",
          page("walk-2", "<iframe src=\"frame\"></iframe> <a id=\"next\" href=\"3\">next</a>", clickNext));
    serve("/portal/walk/frame", page("frame", "<p>inside</p>", ""));
    serve("/portal/walk/3",
          page("walk-3", "<p>three</p>", "setTimeout(() => { location.href = '4'; }, 100);"));
    serve("/portal/walk/4", page("walk-4", "<p>the end</p>", ""));
}

// The decision trace of the app's console: every decision asked, each answer and each drop.
struct DecisionTrace {
    std::map<int, std::string> asked;
    std::map<int, int> answers;
    std::vector<int> dropped;
    std::vector<std::string> handlerDrops;

    explicit DecisionTrace(const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            std::istringstream words(line);
            std::string kind;
            int id = 0;
            words >> kind >> id;
            if (kind == "decision-asked") {
                words >> asked[id];
            } else if (kind == "decision-answered") {
                ++answers[id];
            } else if (kind == "decision-dropped") {
                dropped.push_back(id);
            } else if (line.find("decision dropped without an answer") != std::string::npos) {
                handlerDrops.push_back(line);
            }
        }
    }

    bool Asked(const std::string& url) const {
        for (const auto& [id, asking] : asked) {
            if (asking == url) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(AppLaunchTest, EveryNavigationDecisionIsAnsweredOnceWhileLinksAreClickedThrough) {
    E2E::LoopbackServer server;
    ServeLinkWalk(server);
    server.Start();
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", server.Url("")}};
    }
    ASSERT_EQ(RunApp({"--run-for", E2E::Patience::Argument(30), "--until-url", "/portal/walk/4"}, {},
                     {"TESSRIN_TRACE_DECISIONS=1"}),
              0)
        << "the last page was not reached";

    const DecisionTrace trace(AppOutput());
    for (const auto& [id, url] : trace.asked) {
        EXPECT_EQ(trace.answers.count(id) == 0 ? 0 : trace.answers.at(id), 1)
            << "decision " << id << " " << url;
    }
    for (const auto& [id, count] : trace.answers) {
        EXPECT_EQ(trace.asked.count(id), 1U) << "answer " << id << " to a decision never asked";
    }
    EXPECT_TRUE(trace.dropped.empty()) << trace.dropped.size() << " decisions never answered";
    EXPECT_TRUE(trace.handlerDrops.empty()) << trace.handlerDrops.front();
    for (const auto* path :
         {"/", "/portal/walk/2", "/portal/walk/frame", "/portal/walk/3", "/portal/walk/4"}) {
        EXPECT_TRUE(trace.Asked(server.Url(path))) << "no decision for " << path;
    }
}

// A second invocation hands its link or notification to the running app over a private session bus.
class AppSingleInstanceTest : public E2E::SingleInstanceFixture {};

TEST_F(AppSingleInstanceTest, LinksGivenToASecondInvocationOpenInTheRunningWindow) {
    StartPortal();
    StartBus();
    StartApp({"--until-url", "/portal/app/linked"});

    // A link with a scheme the app does not handle is refused.
    EXPECT_EQ(Send({"--open", "ftp://127.0.0.1/portal/app/linked"}), 2);
    // A link opens its page of the portal at once in the running window, whatever host and port it names.
    EXPECT_EQ(Send({"--open", "https://other.example:8443/portal/app/linked?from=link"}), 0);

    ASSERT_EQ(app->Wait(E2E::Patience::Of(45)), 0) << "the linked page was not shown";
    EXPECT_GT(PortalColourShare(Picture()), 0.25) << "the window picture shows no portal page";
    // The link event names the page without its query, which may carry values meant for the portal.
    EXPECT_TRUE(Logged("/portal/app/linked"));
    EXPECT_FALSE(Logged("from=link"));
}

// A running app too busy to answer must not lead to a second one: the sender says so and ends.
TEST_F(AppSingleInstanceTest, ASecondInvocationThatGetsNoAnswerEndsWithoutStartingAnApp) {
    std::ofstream(TextsFile()) << "{}";
    StartBus();
    const std::string address = busAddress.substr(busAddress.find('=') + 1);
    GError* error = nullptr;
    GDBusConnection* owner = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(owner, nullptr) << error->message;
    // The app's name is held by a connection that never answers a call, as a frozen app would.
    g_dbus_connection_add_filter(
        owner,
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
            if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                g_object_unref(message);
                return nullptr;
            }
            return message;
        },
        nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        owner, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.tessrin.TessrinApp", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, &error);
    ASSERT_NE(reply, nullptr) << error->message;
    g_variant_unref(reply);

    // The bus gives up on the silent owner after its own time-out (25 seconds).
    std::vector<std::string> command{TESSRIN_APP_BINARY, "--backend=desktop", "--open",
                                     "http://127.0.0.1/portal/app/linked"};
    Child sender(command, AppEnvironment({busAddress}), (root / "sender-output.txt").string());
    ASSERT_TRUE(sender.Started());
    EXPECT_EQ(sender.Wait(std::chrono::seconds(70)), 1) << "the sender did not end by itself";
    std::ifstream in(root / "sender-output.txt");
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(output.find("did not answer"), std::string::npos) << output;
    g_dbus_connection_close_sync(owner, nullptr, nullptr);
    g_object_unref(owner);
}

// A portal whose home and sign-in pages move on by themselves once the test says so: the home page (the
// origin, the base URL) to the sign-in page, that page to the welcome page. Every page has the portal's
// colours.
class SignInPortal {
public:
    SignInPortal() {
        const auto page = [](const std::string& title, const std::string& moveOn) {
            std::string html =
                "<!DOCTYPE html><html><head><title>" + title +
                "</title><style>body { background: #f4f7fa; } h1 { color: #0b5394; }</style></head>"
                "<body><h1>" +
                title + "</h1>";
            if (!moveOn.empty()) {
                html +=
                    "<script>const poll = setInterval(() => fetch('/portal/__step').then(r => r.text())"
                    ".then(step => { if (step === '" +
                    moveOn + "') { clearInterval(poll); location.href = '" + moveOn +
                    "'; } }), 100);</script>";
            }
            return html + "</body></html>";
        };
        Serve("/", page("home", Tessrin::IOS::Texts::PagePathA));
        Serve(Tessrin::IOS::Texts::PagePathA, page("sign in", kWelcome));
        Serve(kWelcome, page("welcome", ""));
        Serve("/portal/app/stored", page("stored", ""));
        server.Routes().Get("/portal/__step", [this](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(mutex);
            response.set_content(step, "text/plain");
        });
        server.Start();
    }

    static constexpr const char* kWelcome = "/portal/welcome";

    void MoveOnTo(const std::string& next) {
        const std::lock_guard lock(mutex);
        step = next;
    }

    bool Served(const std::string& path) {
        for (const auto& seen : server.Requests()) {
            if (seen.path == path) {
                return true;
            }
        }
        return false;
    }

    E2E::LoopbackServer server;

private:
    void Serve(const std::string& path, const std::string& html) {
        server.Routes().Get(path, [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html");
        });
    }

    std::mutex mutex;
    std::string step;
};

// A custom-scheme link is kept as the page to open next; the running app opens it after the next
// sign-in page, on the page that follows.
TEST_F(AppSingleInstanceTest, CustomSchemeLinkOpensInTheRunningWindowAfterTheNextSignIn) {
    SignInPortal signIn;
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", signIn.server.Url("")}};
    }
    StartBus();
    StartApp({"--until-url", "/portal/app/stored"});

    ASSERT_EQ(Send({"--open", "tessrin://open/portal/app/stored?from=scheme"}), 0);
    EXPECT_TRUE(WaitForLog(signIn.server.Url("/portal/app/stored"))) << "no link event";
    EXPECT_FALSE(signIn.Served("/portal/app/stored")) << "the link was loaded before the sign-in";

    signIn.MoveOnTo(Tessrin::IOS::Texts::PagePathA);
    ASSERT_TRUE(WaitForLog(Tessrin::IOS::Texts::PageTestEventValue)) << "the sign-in page was not checked";
    signIn.MoveOnTo(SignInPortal::kWelcome);

    ASSERT_EQ(app->Wait(E2E::Patience::Of(45)), 0) << "the linked page was not shown";
    EXPECT_TRUE(signIn.Served(SignInPortal::kWelcome));
    EXPECT_GT(PortalColourShare(Picture()), 0.25) << "the window picture shows no portal page";
}

TEST_F(AppSingleInstanceTest, NotificationGivenToASecondInvocationShowsItsAlert) {
    StartPortal();
    StartBus();
    StartApp({"--until-alert", "from the local portal is ready"});
    { std::ofstream(root / "broken.json") << "{\"aps\": "; }
    httplib::Client portalClient("127.0.0.1", LocalPortalPort());
    const auto payload = portalClient.Get("/__push/alert.json");
    ASSERT_TRUE(payload);
    std::ofstream(root / "alert.json") << payload->body;

    EXPECT_EQ(Send({"--notify", (root / "broken.json").string()}), 2);
    EXPECT_EQ(Send({"--notify", (root / "alert.json").string()}), 0);

    ASSERT_EQ(app->Wait(E2E::Patience::Of(45)), 0) << "no alert with the notification's text";
    EXPECT_TRUE(fs::exists(Picture()));
    EXPECT_TRUE(Logged(Tessrin::IOS::Texts::NotificationValue));
    bool shown = false;
    for (const auto& line : AppOutput()) {
        shown = shown ||
                line.find("Notification: Your document from the local portal is ready") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "the notification reached neither the desktop's service nor the console";
}

// The app on the local portal's scan page, with a picture as its camera: the page's scan request opens
// the engine the page names, and the parsed value arrives in the page, which reports it to the portal.
TEST_F(AppLaunchTest, ScanRequestOnThePortalScanPageBringsThePicturesValueIntoThePage) {
    const std::string codes = std::string(TESSRIN_RESOURCES_DIR) + "/codes/";
    const struct {
        const char* picture;
        const char* scanner;
        const char* value;
    } cases[] = {
        {"gs1-code128.png", "camera", "ABC123"},  // "91ABC123<GS>10LOT42": the value element
        {"ean13.png", "kit", "4006381333931"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // The app starts on the scan page, which sends its request once it is up.
        StartPortal({"--home", std::string("/portal/scan/code?report=1&auto=1&scanner=") + c.scanner});
        ASSERT_EQ(RunApp({"--run-for", E2E::Patience::Argument(40), "--until-url", "/portal/scan/received"},
                         {}, {"TESSRIN_CAMERA_SOURCE=" + codes + c.picture}),
                  0)
            << "no value reached the page";
        httplib::Client client("127.0.0.1", LocalPortalPort());
        const auto recorded = client.Get("/__recorded");
        ASSERT_TRUE(recorded);
        bool received = false;
        for (const auto& request : nlohmann::json::parse(recorded->body)) {
            received |= request["path"] == "/portal/scan/received" &&
                        request["query"] == std::string("kind=code&value=") + c.value;
        }
        EXPECT_TRUE(received) << recorded->body;
        portal.reset();
    }
}

}  // namespace
