// The web container's download branch end to end against a loopback server on the simulation
// backend: the portal's cookies for that host only, the progress HUD, the viewer or the failure alert,
// and two requests in quick succession.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TextUtil.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/ProgressHud.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/integration/LoopbackServer.h"
#include "tests/integration/TestCertificates.h"
#include "tests/support/OwnProcess.h"
#include "web/ChildBrowser.h"
#include "web/DocumentDownloadFlow.h"
#include "web/DownloadHelper.h"
#include "web/MediaCredentialViewer.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::LoopbackServer;
using Views::ChildBrowser;
using Views::MediaCredentialViewer;
using Views::TessrinWkController;

// Opens in binary mode so the bytes compare exactly with the body served. A file that cannot be
// opened reads as an empty string, so a missing document fails the content check instead of
// throwing.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the whole app inside the simulated world: SetUp starts it through Program::Main, Request
// sends an address into the portal's download branch, RunUntil turns the world until an outcome
// shows, and the query helpers read what the viewers, the HUD and the analytics recorded.
class DocumentDownloadFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        // The app has to be started and its queue drained before anything else here: Container()
        // looks up the app delegate, and the event count taken next must already include all that
        // start-up logs.
        Program::Main(0, nullptr);
        world.RunUntilIdle();
        eventsAtStart = world.Analytics().Events().size();
        // The cast is to a reference, so a backend whose cookie store is not the simulation's
        // throws here and fails the test at set-up.
        auto& store = dynamic_cast<Platform::Sim::SimWebsiteDataStore&>(
            Platform::Backend::Get<Platform::WebsiteDataStore>());
        store.SetCookies({
            {"sid", "portal-session", "127.0.0.1", "/", false, true, std::nullopt},
            {"secure", "only-https", "127.0.0.1", "/", true, false, std::nullopt},
            {"tracker", "elsewhere", "other.example", "/", false, false, std::nullopt},
            {"admin", "path", "127.0.0.1", "/admin", false, false, std::nullopt},
        });
    }

    // Looks the controller up through the app delegate on each call, so it works only after SetUp
    // has run Program::Main.
    TessrinWkController& Container() {
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }
    Platform::NavigationController& Navigation() { return *Container().GetNavigationController(); }

    // The address goes in twice: as given through the static RequestUrl, and lower-cased as the
    // argument. That is why a request for Statement.pdf reaches the server under that spelling
    // while the stored file is statement.pdf. A second call overwrites RequestUrl, which the test
    // of two quick requests depends on.
    void Request(const std::string& url) {
        TessrinWkController::RequestUrl = url;
        Container().RunDownloadBranch(Platform::TextUtil::ToLowerAscii(url));
    }
    // Turns the world until the condition holds, at most 20,000 times. Running out of turns is not
    // reported here, so a test must assert the outcome itself after calling this.
    template <typename Done>
    void RunUntil(Done done) {
        for (int i = 0; i < 20'000 && !done(); ++i) {
            world.RunUntilIdle();
        }
        // The condition can become true in the middle of a flow; one more run lets the work queued
        // behind it finish before the test looks.
        world.RunUntilIdle();
    }
    std::vector<std::shared_ptr<MediaCredentialViewer>> Viewers() { return ViewersIn(Navigation()); }
    // Takes the navigation controller as a parameter because the secondary browser shows documents
    // in its own one. Controllers of other types on the stack are skipped, and the stack's order
    // is kept.
    static std::vector<std::shared_ptr<MediaCredentialViewer>> ViewersIn(
        const Platform::NavigationController& navigation) {
        std::vector<std::shared_ptr<MediaCredentialViewer>> viewers;
        for (const auto& controller : navigation.ViewControllers()) {
            if (auto viewer = std::dynamic_pointer_cast<MediaCredentialViewer>(controller)) {
                viewers.push_back(viewer);
            }
        }
        return viewers;
    }
    // Searches all events, those of the start-up included, for an exact value. Events without
    // parameters or without the value parameter are passed over first, so the lookup with at()
    // finds its key.
    bool HasEvent(const std::string& name, const std::string& value) {
        for (const auto& event : world.Analytics().Events()) {
            if (event.name == name && event.parameters &&
                event.parameters->count(Texts::EventValueParameter) &&
                event.parameters->at(Texts::EventValueParameter) == value) {
                return true;
            }
        }
        return false;
    }

    // Error events since the start-up (which has its own, of a portal the sim does not serve).
    std::vector<std::string> Errors() {
        std::vector<std::string> errors;
        const auto& events = world.Analytics().Events();
        // Begins at the count taken in SetUp, so index eventsAtStart is the first event the test
        // itself caused.
        for (std::size_t i = eventsAtStart; i < events.size(); ++i) {
            const auto& event = events[i];
            if (event.name == Texts::ErrorEvent && event.parameters) {
                errors.push_back(event.parameters->at(Texts::ErrorParameter));
            }
        }
        return errors;
    }
    // Returns a copy, so a test holds a snapshot that later HUD changes do not alter.
    std::vector<std::string> HudHistory() { return Platform::ProgressHud::Shared().History(); }
    static bool Has(const std::vector<std::string>& list, const std::string& entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    }
    // The Cookie header expected for a single pair. It is trimmed because the separator after the
    // pair ends in a space that is not sent.
    std::string Cookie(const std::string& name, const std::string& value) {
        return Platform::TextUtil::Trim(name + Texts::CookieNameValueSeparator + value +
                                        Texts::CookiePairSeparator);
    }

    // The user agent answer is registered before the browser opens, so it is in place for whatever
    // the opening evaluates. The world is then run until idle, and the caller can click a link at
    // once.
    std::shared_ptr<ChildBrowser> OpenDocumentBrowser() {
        world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation)");
        auto browser = Container().OpenChildBrowser(ChildBrowser::kDocumentMode,
                                                    server.Url("/portal/documents/list"), "", nullptr);
        world.RunUntilIdle();
        return browser;
    }

    // Members are destroyed in reverse order, so the server goes away before the world does.
    Platform::Sim::SimWorld world;
    LoopbackServer server;
    // Index of the first event after start-up; it is set in SetUp once the world is idle and read
    // by Errors().
    std::size_t eventsAtStart = 0;
};

TEST_F(DocumentDownloadFlowTest, DocumentLinkDownloadsWithThePortalCookieAndOpensTheViewer) {
    server.Reply("/portal/files/Statement.pdf", 200, std::string(200'000, 'p'));
    Request(server.Url("/portal/files/Statement.pdf"));
    RunUntil([&] { return !Viewers().empty(); });

    ASSERT_EQ(Viewers().size(), 1u);
    // The name is in lower case although the link says Statement.pdf, because Request hands the
    // branch a lower-cased address.
    const std::string path = TessrinWkController::DocumentFolder + "/statement.pdf";
    EXPECT_EQ(Viewers()[0]->Source, path);
    EXPECT_TRUE(Viewers()[0]->IsLocalFile);
    EXPECT_EQ(Read(path), std::string(200'000, 'p'));
    // Exactly one request: the document is fetched once, with no probe beforehand and no second
    // try.
    const auto requests = server.RequestsTo("/portal/files/Statement.pdf");
    ASSERT_EQ(requests.size(), 1u);
    // The header's trailing space does not travel.
    EXPECT_EQ(requests[0].Header("Cookie"),
              Platform::TextUtil::Trim("sid" + Texts::CookieNameValueSeparator + "portal-session" +
                                       Texts::CookiePairSeparator));
    // CookieText holds the header as the app built it, so it is trimmed before it is compared with
    // what arrived.
    EXPECT_EQ(Platform::TextUtil::Trim(Container().CookieText), requests[0].Header("Cookie"));
    EXPECT_TRUE(HasEvent(Texts::DownloadPathEventName, Texts::DownloadPathEventPrefix + path));
    EXPECT_TRUE(HasEvent(Texts::DocumentEventName, Texts::DocumentShownText));

    // The history is a list of "show" entries, with a text and a progress figure, and "status"
    // entries. The order matters: the start text at 0.00 comes first and the done message last, so
    // the 1.00 entry lies between them.
    const auto& hud = Platform::ProgressHud::Shared();
    ASSERT_GE(hud.History().size(), 3u);
    EXPECT_EQ(hud.History().front(), "show " + Texts::DownloadStartText + " 0.00");
    EXPECT_EQ(hud.History().back(), "status " + Texts::DownloadDoneLogPrefix + "statement.pdf");
    EXPECT_NE(std::find(hud.History().begin(), hud.History().end(),
                        "show " + Texts::DownloadProgressText + " 1.00"),
              hud.History().end());
    // The done message stays up for a while after the viewer has opened. It takes a second of
    // simulated time to go, so the check before AdvanceBy and the one after it differ.
    EXPECT_TRUE(hud.Visible());
    world.AdvanceBy(1000ms);
    EXPECT_FALSE(hud.Visible());
}

TEST_F(DocumentDownloadFlowTest, AFailedTransferShowsTheAlertAndNoViewer) {
    server.Reply("/portal/files/missing.pdf", 500, "error page");
    Request(server.Url("/portal/files/missing.pdf"));
    // Waits for the alert, since a failed transfer opens no viewer that could end the wait.
    RunUntil([&] { return !world.Alerts().Shown().empty(); });

    EXPECT_TRUE(Viewers().empty());
    // No success announced first, and the HUD is gone.
    EXPECT_FALSE(Has(HudHistory(), "status " + Texts::DownloadDoneLogPrefix + "missing.pdf"));
    // Unlike the done message, a failure takes the HUD down without any simulated time being
    // advanced.
    EXPECT_FALSE(Platform::ProgressHud::Shared().Visible());
    ASSERT_EQ(world.Alerts().Shown().size(), 1u);
    EXPECT_EQ(world.Alerts().Shown()[0]->Title(), Texts::DownloadFailedTitle);
    EXPECT_TRUE(HasEvent(Texts::DocumentEventName, Texts::DocumentMissingText));
    // The server did send a body with its 500, and that error page must not be kept as the
    // document.
    EXPECT_FALSE(fs::exists(TessrinWkController::DocumentFolder + "/missing.pdf"));
}

// Success is this transfer's own: a file of the same name that the user put in the folder is no sign
// that the download worked, whether the server refused, the transfer stalled or the name was taken.
TEST_F(DocumentDownloadFlowTest, ATransferThatStoredNothingIsAFailureWhateverTheFolderHolds) {
    // Shortened so the stalled case ends in about a second. The limit is static, but nothing needs
    // to restore it because each test has a process of its own.
    DownloadHelper::StallLimit = std::chrono::seconds(1);
    // Each case carries the function that prepares the server for its path. In the stalled case
    // the first part is sent and the rest held back without a release, so only the stall limit can
    // end that transfer.
    const struct {
        const char* what;
        std::string name;
        std::function<void(const std::string& path)> serve;
    } cases[] = {
        {"the name is taken by the user's file", "taken.pdf",
         [&](const std::string& path) { server.Reply(path, 200, "new document"); }},
        {"the server answers 404", "missing.pdf",
         [&](const std::string& path) { server.Reply(path, 404, "gone"); }},
        {"the transfer stalls", "stalled.pdf",
         [&](const std::string& path) { server.Hold(path, "first part", "never sent"); }},
    };
    // The user's files are written before the first download, so the folder cannot be left for the
    // download to create.
    fs::create_directories(TessrinWkController::DocumentFolder);
    std::size_t alerts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path usersFile = fs::path(TessrinWkController::DocumentFolder) / c.name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the request starts.
        std::ofstream(usersFile) << "the user's own file";
        const std::string path = "/portal/files/" + c.name;
        c.serve(path);
        Request(server.Url(path));
        // The alerts pile up over the cases, so the wait is for one more than before, not for the
        // first one.
        RunUntil([&] { return world.Alerts().Shown().size() > alerts; });

        // The count is raised inside the check: the first case expects 1 alert, the second 2 and
        // the third 3. A case that raised two alerts would fail here.
        ASSERT_EQ(world.Alerts().Shown().size(), ++alerts);
        EXPECT_EQ(world.Alerts().Shown().back()->Title(), Texts::DownloadFailedTitle);
        // Holds for the taken name as well: the document is still requested, and the failure comes
        // from not being able to store it.
        EXPECT_EQ(server.RequestsTo(path).size(), 1u);
        EXPECT_FALSE(Has(HudHistory(), "status " + Texts::DownloadDoneLogPrefix + c.name));
        // The user's file must come through unchanged, neither replaced by the new body nor
        // removed by the clean-up after a failure.
        EXPECT_EQ(Read(usersFile), "the user's own file");
    }
    EXPECT_TRUE(Viewers().empty());
    EXPECT_FALSE(HasEvent(Texts::DocumentEventName, Texts::DocumentShownText));
}

// A web page where the document should be (a sign-in page after the session ended, an error page sent
// with 200) is a failed download: the alert, no viewer, no file. A document is judged by its type, and
// only an answer without one by how its body starts.
TEST_F(DocumentDownloadFlowTest, AnAnswerThatIsAWebPageIsAFailedDownload) {
    // Serves the cases that do declare a type. The same text is refused as HTML or XHTML but
    // accepted as text/plain and application/octet-stream, which shows that the body is not
    // consulted once a type is given.
    const std::string page = "\n  <!DOCTYPE html><html><body>Sign in</body></html>";
    // Each row varies one thing. upper.pdf has a type in mixed case and a body without a doctype;
    // untyped.pdf puts a UTF-8 byte order mark before an upper-case tag; document.pdf contains a
    // tag, but only after its first line. The last column says whether the viewer should open.
    const struct {
        const char* name;
        std::string contentType;
        std::string body;
        bool shown;
    } cases[] = {
        {"signin.pdf", "text/html; charset=utf-8", page, false},
        {"upper.pdf", "Text/HTML", "<p>Session ended</p>", false},
        {"xhtml.pdf", "application/xhtml+xml", page, false},
        {"untyped.pdf", "", "\xEF\xBB\xBF<HTML><body>Sign in</body></HTML>", false},
        {"document.pdf", "application/pdf", "%PDF-1.4\n<html> in a document", true},
        {"notes.csv", "text/plain; charset=utf-8", page, true},
        {"bytes.pdf", "application/octet-stream", page, true},
        {"untyped-document.pdf", "", "%PDF-1.4\n", true},
    };
    std::size_t alerts = 0;
    std::size_t viewers = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/portal/files/") + c.name;
        server.Reply(path, 200, c.body, c.contentType);
        Request(server.Url(path));
        // Either outcome ends the wait, so a case that goes the wrong way is caught by the checks
        // below rather than by running out of turns.
        RunUntil([&] { return world.Alerts().Shown().size() > alerts || Viewers().size() > viewers; });

        // The names in the table are all in lower case, so the stored name equals the requested
        // one.
        const std::string file = TessrinWkController::DocumentFolder + "/" + c.name;
        if (c.shown) {
            // The two counters run across all cases and are raised only in the branch expected.
            // After the eight rows both stand at 4.
            ASSERT_EQ(Viewers().size(), ++viewers);
            EXPECT_EQ(Read(file), c.body);
        } else {
            ASSERT_EQ(world.Alerts().Shown().size(), ++alerts);
            EXPECT_EQ(world.Alerts().Shown().back()->Title(), Texts::DownloadFailedTitle);
            EXPECT_FALSE(fs::exists(file));
            EXPECT_FALSE(Has(HudHistory(), "status " + Texts::DownloadDoneLogPrefix + c.name));
        }
        // Checks both counts whatever the branch, so a refused page that also opened a viewer, or
        // a document that also raised an alert, is noticed.
        EXPECT_EQ(Viewers().size(), viewers);
        EXPECT_EQ(world.Alerts().Shown().size(), alerts);
    }
    // Nothing of the refused pages is left behind, not even a temporary file.
    for (const auto& entry : fs::directory_iterator(TessrinWkController::DocumentFolder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".download-")) << entry.path();
    }
}

TEST_F(DocumentDownloadFlowTest, AnotherHostGetsNoneOfThePortalCookies) {
    // A second server with its own port, so the requests it records are apart from those of the
    // fixture's server.
    LoopbackServer other;
    other.Reply("/doc.pdf", 200, "x");
    // The same machine under another host name: the portal's host-only cookies stay behind.
    std::string url = other.Url("/doc.pdf");
    url.replace(url.find("127.0.0.1"), 9, "localhost");
    Request(url);
    // Viewer or alert, either will do: the test is about what the request carried, not about how
    // the download ended.
    RunUntil([&] { return !Viewers().empty() || !world.Alerts().Shown().empty(); });
    ASSERT_EQ(other.RequestsTo("/doc.pdf").size(), 1u);
    EXPECT_EQ(other.RequestsTo("/doc.pdf")[0].Header("Cookie"), "<none>");
}

TEST_F(DocumentDownloadFlowTest, TwoRequestsInQuickSuccessionKeepTheirOwnFiles) {
    server.Reply("/portal/files/first.pdf", 200, std::string(300'000, '1'));
    server.Reply("/portal/files/second.pdf", 200, "2");
    // The second request follows without a turn of the world between them and overwrites
    // RequestUrl, so the first must already hold its own address and file name by then.
    Request(server.Url("/portal/files/first.pdf"));
    Request(server.Url("/portal/files/second.pdf"));
    RunUntil([&] { return Viewers().size() == 2; });

    ASSERT_EQ(Viewers().size(), 2u);
    std::vector<std::string> sources = {Viewers()[0]->Source, Viewers()[1]->Source};
    // The viewers stand in the order the transfers ended, and a one-byte body can overtake one of
    // 300,000 bytes. Sorting makes the check independent of that.
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{TessrinWkController::DocumentFolder + "/first.pdf",
                                                 TessrinWkController::DocumentFolder + "/second.pdf"}));
    // Both files must still be there: a download that starts while another is under way may not
    // clear away the other's file.
    EXPECT_EQ(Read(TessrinWkController::DocumentFolder + "/first.pdf"), std::string(300'000, '1'));
    EXPECT_EQ(Read(TessrinWkController::DocumentFolder + "/second.pdf"), "2");
}

TEST_F(DocumentDownloadFlowTest, AFlowThatFailsBeforeItsTransferTakesItsHudAway) {
    // Calls the flow directly instead of through the container, with callbacks that do nothing, so
    // only the HUD, the events and the server can show what happened.
    const auto flow = DocumentDownloadFlow::RunAsync(
        server.Url("/portal/files/x.pdf"), "x.pdf", TessrinWkController::DocumentFolder, nullptr,
        [](const std::string&) {}, [] {});
    // The task itself is the only end to wait for, since this flow promises neither a viewer nor
    // an alert. It has to complete in spite of the failure.
    RunUntil([&] { return flow.IsCompleted(); });

    // Shows that the HUD had been up; without this the next check would also pass for a flow that
    // never showed one.
    EXPECT_TRUE(Has(HudHistory(), "show " + Texts::DownloadStartText + " 0.00"));
    EXPECT_FALSE(Platform::ProgressHud::Shared().Visible());
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(server.Requests().empty());
}

// The logs, the desktop's analytics file and the preferences are not in the document folder, so no
// download or clean-up reaches them, whatever the document is called.
TEST_F(DocumentDownloadFlowTest, DownloadsLeaveTheAppsOwnFilesAlone) {
    const auto& paths = Platform::Paths::Current();
    // Log returns the path of the file it wrote to, and that file's name is then used as the name
    // of the document.
    const std::string logPath = FileLogger::Log(AppVariant::Portal, "the day's first line");
    const std::string logBefore = Read(logPath);
    const std::string analytics = paths.LocalApplicationData() + "/analytics.jsonl";
    std::ofstream(analytics) << "{\"event\":\"launch\"}\n";
    const std::string logName = fs::path(logPath).filename().string();
    const std::string path = "/portal/files/" + logName;
    server.Reply(path, 200, "a document named like the log");
    server.Reply("/portal/files/second.pdf", 200, "second");

    Request(server.Url(path + "?x=.pdf"));
    RunUntil([&] { return Viewers().size() == 1; });
    Request(server.Url("/portal/files/second.pdf"));
    RunUntil([&] { return Viewers().size() == 2; });

    EXPECT_NE(TessrinWkController::DocumentFolder, paths.LocalApplicationData());
    // The query after the path does not become part of the stored name. The first viewer also
    // keeps its source although the second download has removed the file.
    EXPECT_EQ(Viewers()[0]->Source, TessrinWkController::DocumentFolder + "/" + logName);
    EXPECT_FALSE(fs::exists(TessrinWkController::DocumentFolder + "/" + logName));  // cleared by the second
    // Compares the beginning only, because the app may add lines of its own to the log while the
    // downloads run. The analytics file, by contrast, must be identical.
    EXPECT_TRUE(Read(logPath).starts_with(logBefore));
    EXPECT_EQ(Read(analytics), "{\"event\":\"launch\"}\n");
}

// A document whose portal URL sends it to a storage host: each hop carries its own cookies only.
TEST_F(DocumentDownloadFlowTest, ARedirectToAnotherHttpsOriginIsFollowedWithThatOriginsCookiesOnly) {
    Testing::TestCertificates certificates;
    // Without this CA file the client would have no reason to accept the certificate the two
    // servers present, so it must be set before the first request.
    Platform::HttpClient::SetDefaultCaFile(certificates.CaFile());
    LoopbackServer portal(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    // The same host and certificate on another port: a different origin, though cookies do not
    // tell ports apart. The cookie paths /portal and /storage are what separates the two hops.
    LoopbackServer storage(certificates.LoopbackCertificate(), certificates.LoopbackKey());
    auto& store = dynamic_cast<Platform::Sim::SimWebsiteDataStore&>(
        Platform::Backend::Get<Platform::WebsiteDataStore>());
    // Relies on this set taking the place of the one from SetUp, whose sid cookie has the path /
    // and would otherwise match the storage hop too.
    store.SetCookies({
        {"sid", "portal-session", "127.0.0.1", "/portal", true, true, std::nullopt},
        {"store", "storage-ticket", "127.0.0.1", "/storage", true, true, std::nullopt},
    });
    portal.Redirect("/portal/files/statement.pdf", 302, storage.Url("/storage/statement.pdf"));
    storage.Reply("/storage/statement.pdf", 200, "stored statement");

    Request(portal.Url("/portal/files/statement.pdf"));
    RunUntil([&] { return !Viewers().empty() || !world.Alerts().Shown().empty(); });

    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(Read(Viewers()[0]->Source), "stored statement");
    EXPECT_EQ(portal.RequestsTo("/portal/files/statement.pdf")[0].Header("Cookie"),
              Cookie("sid", "portal-session"));
    // The redirect is followed once, and its cookie is chosen anew for the target instead of being
    // carried over from the first hop.
    ASSERT_EQ(storage.RequestsTo("/storage/statement.pdf").size(), 1u);
    EXPECT_EQ(storage.RequestsTo("/storage/statement.pdf")[0].Header("Cookie"),
              Cookie("store", "storage-ticket"));
}

// The portal's web process ends, and ends again, while a document downloads: the transfer is the app's
// own and goes on; the document is shown over the offline page the portal ended on.
TEST_F(DocumentDownloadFlowTest, ATransferGoesOnWhileThePortalsWebProcessKeepsEnding) {
    server.Reply("/portal/files/Statement.pdf", 200, std::string(200'000, 'p'));
    Request(server.Url("/portal/files/Statement.pdf"));
    // Kept as a reference so that the address read at the end is that of the same web view whose
    // process was ended.
    auto& portal = *TessrinWkController::SharedWebView;
    for (int loss = 0; loss < 2; ++loss) {
        world.Web().EndWebProcess(portal);
    }
    // The processes end before this wait begins, so the viewer has to come from a transfer that
    // does not depend on the web view.
    RunUntil([&] { return !Viewers().empty(); });

    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(Read(TessrinWkController::DocumentFolder + "/statement.pdf"), std::string(200'000, 'p'));
    // A view without an address counts as an empty string and fails the search instead of
    // throwing.
    EXPECT_NE(portal.Url().value_or("").find(Texts::OfflinePageUrlText), std::string::npos);
}

// The secondary browser's document mode downloads into its own navigation controller.
TEST_F(DocumentDownloadFlowTest, TheSecondaryBrowserShowsItsDownloadedDocument) {
    // The address has no file name with an extension; the document is stored as document.pdf, as
    // the path checked below shows.
    server.Reply("/portal/documents/view/1", 200, "browser document");
    const auto browser = OpenDocumentBrowser();
    world.Web().ClickLink(*browser->WebView, server.Url("/portal/documents/view/1"));
    auto* navigation = browser->GetNavigationController();
    ASSERT_NE(navigation, nullptr);
    RunUntil([&] { return !ViewersIn(*navigation).empty(); });

    ASSERT_EQ(ViewersIn(*navigation).size(), 1u);
    // The secondary browser has a document folder setting of its own, read from ChildBrowser and
    // not from the portal's controller.
    const std::string path = ChildBrowser::DocumentFolder + "/document.pdf";
    EXPECT_EQ(ViewersIn(*navigation)[0]->Source, path);
    EXPECT_EQ(Read(path), "browser document");
    EXPECT_TRUE(Has(HudHistory(), "status " + Texts::DownloadDoneLogPrefix + "document.pdf"));
    EXPECT_TRUE(Errors().empty());
}

// Closed while its transfer runs: the browser's navigation controller is gone, the transfer is
// cancelled, and the flow ends without storing, showing, announcing or reporting anything.
TEST_F(DocumentDownloadFlowTest, ClosingTheSecondaryBrowserDuringItsTransferCancelsItQuietly) {
    server.Reply("/portal/documents/view/2", 200, "late document");
    const auto browser = OpenDocumentBrowser();
    world.HoldWorkers(true);  // the transfer waits on the worker queue
    world.Web().ClickLink(*browser->WebView, server.Url("/portal/documents/view/2"));
    world.RunUntilIdle();
    // Proves that the flow has got as far as its HUD while the worker is held. If it had not,
    // closing the browser would test nothing, hence the ASSERT.
    ASSERT_TRUE(Platform::ProgressHud::Shared().Visible());

    browser->CloseButton->Tap();
    world.RunUntilIdle();
    EXPECT_EQ(Container().PresentedViewController(), nullptr);
    EXPECT_EQ(browser->GetNavigationController(), nullptr);
    // Released only after the browser and its navigation controller are gone, so the transfer's
    // work first gets to run when there is nowhere left to show a document.
    world.HoldWorkers(false);
    // Bounded at 200 turns, so work that does not finish cannot hang the test; the loop ends early
    // once no worker is pending.
    for (int i = 0; i < 200 && world.PendingWorkers() > 0; ++i) {
        world.RunUntilIdle();
    }
    world.RunUntilIdle();
    // Gives anything delayed, such as a late message or the HUD's own hiding, time to happen
    // before the checks that nothing did.
    world.AdvanceBy(1000ms);

    EXPECT_FALSE(Platform::ProgressHud::Shared().Visible());
    EXPECT_FALSE(Has(HudHistory(), "status " + Texts::DownloadDoneLogPrefix + "document.pdf"));
    EXPECT_FALSE(HasEvent(Texts::DocumentEventName, Texts::DocumentShownText));
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(world.Alerts().Shown().empty());
    EXPECT_TRUE(Viewers().empty());
    // Any entry fails the test, a temporary file as much as a finished document, and is named in
    // the message.
    for (const auto& entry : fs::directory_iterator(ChildBrowser::DocumentFolder)) {
        ADD_FAILURE() << "left in the folder: " << entry.path().filename();
    }
}

// Closed while the page says which kind of document it is: nothing is fetched.
TEST_F(DocumentDownloadFlowTest, ClosingTheSecondaryBrowserDuringThePageTypeScriptFetchesNothing) {
    server.Reply("/portal/documents/typed/3", 200, "typed");
    const auto browser = OpenDocumentBrowser();
    // The answer is registered for the list page, because the script is evaluated in the page that
    // holds the link and not in the document it points to.
    world.Web().Page(server.Url("/portal/documents/list")).Answer(Texts::DocumentTypeScript, "pdf");
    // Counted before the click, so the growth checked afterwards can only come from the click. The
    // world is not run in between, which leaves the answer outstanding when the browser closes.
    const std::size_t scripts = world.Web().Evaluations().size();
    world.Web().ClickLink(*browser->WebView, server.Url("/portal/documents/typed/3"));
    ASSERT_GT(world.Web().Evaluations().size(), scripts);  // the script is awaited now

    browser->CloseButton->Tap();
    // A fixed number of turns, since the test expects nothing to happen and so has no event to
    // wait for.
    for (int i = 0; i < 200; ++i) {
        world.RunUntilIdle();
    }

    // The link's navigation must still be answered, with a cancel, even though the browser closed
    // before the script's result was used.
    EXPECT_TRUE(
        Has(world.Web().JournalOf(*browser->WebView), "cancel " + server.Url("/portal/documents/typed/3")));
    EXPECT_TRUE(server.RequestsTo("/portal/documents/typed/3").empty());
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Platform::ProgressHud::Shared().Visible());
}

}  // namespace
}  // namespace Tessrin::IOS
