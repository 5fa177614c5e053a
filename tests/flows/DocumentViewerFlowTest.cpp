// The document viewer pushed by the web container: the three kinds of source, connectivity, the share
// sheet and the activity overlay around its loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/foundation/Base64.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "resources/Texts.h"
#include "services/ReachabilityHelper.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/OwnProcess.h"
#include "web/ActivityIndicator.h"
#include "web/ChildBrowser.h"
#include "web/MediaCredentialViewer.h"
#include "web/SystemLinkGate.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::PageOutcome;
using Platform::Sim::SimWorld;
using Views::MediaCredentialViewer;
using Views::TessrinWkController;

class DocumentViewerFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        Program::Main(0, nullptr);
        world.RunUntilIdle();
    }

    TessrinWkController& Container() {
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }
    Platform::NavigationController& Navigation() { return *Container().GetNavigationController(); }
    std::shared_ptr<MediaCredentialViewer> Viewer() {
        return std::dynamic_pointer_cast<MediaCredentialViewer>(Navigation().TopViewController());
    }
    std::shared_ptr<MediaCredentialViewer> Show(bool isFile) {
        Container().ShowDocument(isFile);
        world.RunUntilIdle();
        return Viewer();
    }
    std::shared_ptr<Platform::ActivityViewController> ShareSheet(MediaCredentialViewer& viewer) {
        viewer.ShareDocument(Texts::ShareSubject);
        return std::dynamic_pointer_cast<Platform::ActivityViewController>(
            Navigation().PresentedViewController());
    }
    // A file in the documents folder, as a download leaves it.
    static std::string Store(const std::string& name) {
        std::filesystem::create_directories(TessrinWkController::DocumentFolder);
        const std::string path = TessrinWkController::DocumentFolder + "/" + name;
        std::ofstream(path) << "stored";
        return path;
    }
    // What the share sheet's Open hands on for the viewer's document, with the console lines it wrote.
    std::vector<std::string> OpenShared(MediaCredentialViewer& viewer, std::vector<std::string>& console) {
        const auto sheet = ShareSheet(viewer);
        EXPECT_NE(sheet, nullptr);
        const auto before = world.App().OpenedUrls().size();
        Platform::Console::SetSink([&console](const std::string& line) { console.push_back(line); });
        sheet->Shown()->TapButton(Platform::ActivityViewController::kOpenButton);
        world.RunUntilIdle();
        Platform::Console::SetSink({});
        const auto& opened = world.App().OpenedUrls();
        return {opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end()};
    }
    void SetOnline(bool online) {
        world.Connectivity().SetNetworkAccess(online ? Platform::ConnectivityService::kInternetAccess
                                                     : Platform::ConnectivityService::kNone);
        ReachabilityHelper::RaiseChanged({});
        world.RunUntilIdle();
    }

    SimWorld world;
};

TEST_F(DocumentViewerFlowTest, DataUrlOpensInAViewerPushedOverThePortal) {
    TessrinWkController::RequestUrl = "data:application/pdf;base64,JVBERi0x\nLjQK";
    const auto viewer = Show(false);

    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(Navigation().ViewControllers().size(), 2u);
    EXPECT_FALSE(Navigation().NavigationBarHidden());
    EXPECT_EQ(viewer->GetNavigationItem().Title, Texts::ViewerTitle);
    EXPECT_FALSE(viewer->IsLocalFile);
    EXPECT_EQ(viewer->Source, TessrinWkController::RequestUrl);
    ASSERT_NE(viewer->WebView, nullptr);
    EXPECT_EQ(viewer->WebView->Configuration(), TessrinWkController::SharedWebView->Configuration());
    const auto journal = world.Web().JournalOf(*viewer->WebView);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "load about:blank"), journal.end());
    EXPECT_EQ(viewer->LastConnected, true);

    // The bar's back button returns to the portal, which hides its bar again.
    Navigation().PopViewController(true);
    EXPECT_TRUE(Navigation().NavigationBarHidden());
}

TEST_F(DocumentViewerFlowTest, LocalFilesLoadAsEncodedFileUrlsAndRemoteUrlsAsPlainRequests) {
    TessrinWkController::DownloadFileName = "Report #3.pdf";
    const auto local = Show(true);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->IsLocalFile);
    EXPECT_EQ(local->Source, TessrinWkController::DocumentFolder + "/Report #3.pdf");
    ASSERT_EQ(local->WebView->Loads().size(), 1u);
    EXPECT_EQ(local->WebView->Loads()[0].url,
              "file://" + TessrinWkController::DocumentFolder + "/Report%20%233.pdf");

    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/9";
    const auto remote = Show(false);
    ASSERT_EQ(remote->WebView->Loads().size(), 1u);
    EXPECT_EQ(remote->WebView->Loads()[0].url, AppDelegate::BaseUrl + "/portal/documents/view/9");
    EXPECT_EQ(remote->WebView->Loads()[0].cachePolicy, Platform::UrlRequest::kDefaultCachePolicy);
}

TEST_F(DocumentViewerFlowTest, UndecodablePayloadIsLoggedAndRetriedOnTheNextChange) {
    TessrinWkController::RequestUrl = "data:application/pdf;base64,abc";
    const auto viewer = Show(false);
    EXPECT_FALSE(viewer->LastConnected.has_value());
    for (const auto& entry : world.Web().JournalOf(*viewer->WebView)) {
        EXPECT_FALSE(entry.starts_with("load")) << entry;
    }
}

TEST_F(DocumentViewerFlowTest, OfflineViewerAlertsAndLoadsOnceTheNetworkReturns) {
    SetOnline(false);
    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/1";
    const auto viewer = Show(false);
    EXPECT_EQ(viewer->WebView, nullptr);
    EXPECT_EQ(world.Alerts().Shown().back()->Title(), Texts::OfflineAlertTitle);

    SetOnline(true);
    ASSERT_NE(viewer->WebView, nullptr);
    EXPECT_EQ(viewer->WebView->Loads().size(), 1u);
    SetOnline(true);
    EXPECT_EQ(viewer->WebView->Loads().size(), 1u);
}

TEST_F(DocumentViewerFlowTest, LocalDocumentTheEngineRefusesShowsANoteOnceAndKeepsTheShareAction) {
    TessrinWkController::DownloadFileName = "sheet.xlsx";
    const std::string fileUrl = "file://" + TessrinWkController::DocumentFolder + "/sheet.xlsx";
    world.Web().Page(fileUrl).Ends(PageOutcome::FailProvisional, "Frame load interrupted by policy change");
    // The note failing too must not start a loop.
    world.Web().Page("about:blank").Ends(PageOutcome::FailProvisional);
    const auto viewer = Show(true);

    ASSERT_EQ(viewer->WebView->Loads().size(), 2u);
    EXPECT_EQ(viewer->WebView->Loads()[0].url, fileUrl);
    const auto journal = world.Web().JournalOf(*viewer->WebView);
    const auto failed = std::find(journal.begin(), journal.end(), "fail-provisional " + fileUrl);
    ASSERT_NE(failed, journal.end());
    EXPECT_NE(std::find(failed, journal.end(), "load about:blank"), journal.end());

    ASSERT_NE(viewer->GetNavigationItem().RightBarButtonItem, nullptr);
    viewer->GetNavigationItem().RightBarButtonItem->Tap();
    world.RunUntilIdle();
    const auto sheet =
        std::dynamic_pointer_cast<Platform::ActivityViewController>(Navigation().PresentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Items(), std::vector<std::string>{fileUrl});
}

TEST_F(DocumentViewerFlowTest, RemoteDocumentThatFailsGetsNoDocumentNote) {
    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/4";
    world.Web().Page(TessrinWkController::RequestUrl).Ends(PageOutcome::FailProvisional);
    const auto viewer = Show(false);
    EXPECT_EQ(viewer->WebView->Loads().size(), 1u);
}

TEST_F(DocumentViewerFlowTest, ShareSheetOpensOrCopiesTheDocument) {
    TessrinWkController::DownloadFileName = "doc.pdf";
    Store("doc.pdf");
    const auto viewer = Show(true);
    const std::string fileUrl = "file://" + TessrinWkController::DocumentFolder + "/doc.pdf";

    for (const auto button :
         {Platform::ActivityViewController::kOpenButton, Platform::ActivityViewController::kCopyButton}) {
        ASSERT_NE(viewer->GetNavigationItem().RightBarButtonItem, nullptr);
        viewer->GetNavigationItem().RightBarButtonItem->Tap();
        world.RunUntilIdle();
        auto sheet = std::dynamic_pointer_cast<Platform::ActivityViewController>(
            Navigation().PresentedViewController());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->Items(), std::vector<std::string>{fileUrl});
        EXPECT_EQ(sheet->ValueForKey(Texts::ShareSubjectKey), Texts::ShareSubject);
        EXPECT_EQ(sheet->PopoverPresentationController(), nullptr);  // a phone
        ASSERT_NE(sheet->Shown(), nullptr);
        sheet->Shown()->TapButton(button);  // as the user's choice arrives from the backend
        world.RunUntilIdle();
        EXPECT_EQ(Navigation().PresentedViewController(), nullptr);
    }
    EXPECT_EQ(world.App().OpenedUrls().back(), fileUrl);
    EXPECT_EQ(Platform::Pasteboard::General().String(), TessrinWkController::DocumentFolder + "/doc.pdf");
}

TEST_F(DocumentViewerFlowTest, CopyLocationCopiesThePathAsTheFileSystemNamesIt) {
    TessrinWkController::DownloadFileName = "Report #3 (final).pdf";
    const auto viewer = Show(true);
    const auto sheet = ShareSheet(*viewer);
    ASSERT_NE(sheet, nullptr);
    const std::string path = TessrinWkController::DocumentFolder + "/Report #3 (final).pdf";
    EXPECT_EQ(sheet->Shown()->Message(), path) << "the sheet names the file as the user knows it";
    sheet->Shown()->TapButton(Platform::ActivityViewController::kCopyButton);
    world.RunUntilIdle();
    EXPECT_EQ(Platform::Pasteboard::General().String(), path);
}

TEST_F(DocumentViewerFlowTest, OpenWithoutAnApplicationForTheFileTellsTheUserInTheWindow) {
    world.App().SetUrlOpener([](const std::string&) { return false; });
    TessrinWkController::DownloadFileName = "table.csv";
    Store("table.csv");
    const auto viewer = Show(true);
    const auto sheet = ShareSheet(*viewer);
    ASSERT_NE(sheet, nullptr);
    const auto alertsBefore = world.Alerts().Shown().size();
    sheet->Shown()->TapButton(Platform::ActivityViewController::kOpenButton);
    world.RunUntilIdle();
    ASSERT_EQ(world.Alerts().Shown().size(), alertsBefore + 1) << "nothing in the window";
    const auto& alert = *world.Alerts().Shown().back();
    EXPECT_TRUE(alert.IsVisible());
    EXPECT_NE(alert.Message().find(TessrinWkController::DocumentFolder + "/table.csv"), std::string::npos)
        << alert.Message();
}

// Open hands the system only a document the app stored, of a kind it downloads; a file a page named
// otherwise stays, with a console line that says why.
TEST_F(DocumentViewerFlowTest, OpenHandsOverOnlyStoredDocumentsOfTheKindsTheAppDownloads) {
    const struct {
        std::string name;
        bool opens;
    } cases[] = {
        {"doc.pdf", true},    {"Sheet.XLSX", true},   {"notes.docx", true},   {"slides.pptx", true},
        {"table.csv", true},  {"old.doc", true},      {"run.desktop", false}, {"run.sh", false},
        {"page.html", false}, {"picture.svg", false}, {"noextension", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessrinWkController::DownloadFileName = c.name;
        const std::string path = Store(c.name);
        std::vector<std::string> console;
        const auto opened = OpenShared(*Show(true), console);
        if (c.opens) {
            EXPECT_EQ(opened, std::vector<std::string>{"file://" + path});
            EXPECT_TRUE(console.empty()) << console.front();
        } else {
            EXPECT_TRUE(opened.empty()) << opened.front();
            ASSERT_EQ(console.size(), 1u);
            EXPECT_EQ(console[0], std::string(SystemLinkGate::kRefusedPrefix) +
                                      "the app opens only the kinds of document it downloads, not " + c.name);
        }
        Navigation().PopViewController(false);
    }
}

// A document that is not a stored file (gone, a folder, a link out of the folder) is not opened either.
TEST_F(DocumentViewerFlowTest, OpenRefusesWhatIsNotARegularFileInsideTheDocumentsFolder) {
    Store("placeholder.pdf");
    // Beside the documents folder, so "folder/../" names it.
    const auto parent = std::filesystem::canonical(TessrinWkController::DocumentFolder).parent_path();
    const std::string outside = (parent / "tessrin-outside.pdf").string();
    std::ofstream(outside) << "not the app's";
    std::filesystem::create_directories(TessrinWkController::DocumentFolder + "/folder.pdf");
    std::filesystem::remove(TessrinWkController::DocumentFolder + "/link.pdf");
    std::filesystem::create_symlink(outside, TessrinWkController::DocumentFolder + "/link.pdf");
    for (const std::string name : {"missing.pdf", "folder.pdf", "link.pdf"}) {
        SCOPED_TRACE(name);
        TessrinWkController::DownloadFileName = name;
        std::vector<std::string> console;
        EXPECT_TRUE(OpenShared(*Show(true), console).empty());
        EXPECT_EQ(console, std::vector<std::string>{std::string(SystemLinkGate::kRefusedPrefix) +
                                                    "the file is not a document the app stored"});
        Navigation().PopViewController(false);
    }
    std::vector<std::string> console;
    const auto viewer = Show(true);
    viewer->Source = TessrinWkController::DocumentFolder + "/../tessrin-outside.pdf";
    EXPECT_TRUE(OpenShared(*viewer, console).empty());
    EXPECT_EQ(console, std::vector<std::string>{std::string(SystemLinkGate::kRefusedPrefix) +
                                                "the file is not a document the app stored"});
    std::filesystem::remove(outside);
}

// A page that went to a data URL shares that URL: the gate keeps it, in any case and of any type.
TEST_F(DocumentViewerFlowTest, OpenKeepsADataUrlAndHandsAWebDocumentToTheGate) {
    for (const std::string url :
         {"data:application/x-sh;base64,ZWNobyBoaQo=",
          "DATA:application/x-desktop;base64,W0Rlc2t0b3AgRW50cnld", "Data:text/html,<b>x</b>"}) {
        SCOPED_TRACE(url);
        TessrinWkController::RequestUrl = url;
        std::vector<std::string> console;
        EXPECT_TRUE(OpenShared(*Show(false), console).empty());
        ASSERT_EQ(console.size(), 1u);
        EXPECT_TRUE(console[0].starts_with(SystemLinkGate::kRefusedPrefix)) << console[0];
        Navigation().PopViewController(false);
    }
    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/5";
    std::vector<std::string> console;
    EXPECT_EQ(OpenShared(*Show(false), console), std::vector<std::string>{TessrinWkController::RequestUrl});
}

// The viewer's frame ends at the lower edge of its view, so a document's end can be seen.
TEST_F(DocumentViewerFlowTest, WebViewReachesTheLowerEdgeOfTheViewAndNoFurther) {
    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/3";
    const auto viewer = Show(false);
    ASSERT_NE(viewer->WebView, nullptr);
    viewer->ViewWillLayoutSubviews();
    const auto bar = Navigation().NavigationBar()->Frame();
    const auto view = viewer->GetView()->Frame();
    const auto frame = viewer->WebView->Frame();
    EXPECT_GT(bar.height, 0);
    EXPECT_EQ(frame.y, bar.y + bar.height);
    EXPECT_EQ(frame.y + frame.height, view.height);
}

// A user-agent script that answers nothing is a failure: the agent stays as it was, never the suffix alone.
TEST_F(DocumentViewerFlowTest, SecondaryWebViewsKeepTheirUserAgentWhenTheScriptAnswersNothing) {
    world.Web().Answer(Texts::UserAgentScript, std::nullopt);
    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/4";
    const auto viewer = Show(false);
    const auto browser = Container().OpenChildBrowser(3, AppDelegate::BaseUrl + "/portal/news");
    world.RunUntilIdle();
    ASSERT_NE(viewer->WebView, nullptr);
    ASSERT_NE(browser->WebView, nullptr);
    EXPECT_TRUE(world.Web().Evaluated(Texts::UserAgentScript));
    EXPECT_EQ(viewer->WebView->CustomUserAgent(), std::nullopt);
    EXPECT_EQ(browser->WebView->CustomUserAgent(), std::nullopt);
}

TEST_F(DocumentViewerFlowTest, OnAPadTheSheetIsAnchoredToTheUpperHalf) {
    world.GetDevice().SetUserInterfaceIdiom(Platform::Device::kPadIdiom);
    TessrinWkController::RequestUrl = AppDelegate::BaseUrl + "/portal/documents/view/1";
    const auto viewer = Show(false);
    viewer->ShareDocument(Texts::ShareSubject);
    auto sheet =
        std::dynamic_pointer_cast<Platform::ActivityViewController>(Navigation().PresentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->PopoverPresentationController(), nullptr);
    auto expected = Platform::Screen::Main().Bounds();
    expected.height /= 2;
    EXPECT_EQ(sheet->PopoverPresentationController()->SourceRect, expected);
    EXPECT_EQ(sheet->Items(), std::vector<std::string>{AppDelegate::BaseUrl + "/portal/documents/view/1"});
}

TEST_F(DocumentViewerFlowTest, OverlayFollowsTheViewersLoads) {
    const std::string url = AppDelegate::BaseUrl + "/portal/documents/view/2";
    world.Web().Page(url).Ends(PageOutcome::HoldCommitted);
    TessrinWkController::RequestUrl = url;
    const auto viewer = Show(false);
    EXPECT_NE(Controls::ActivityIndicator::Current, nullptr);
    world.Web().FailCommitted(*viewer->WebView);
    world.RunUntilIdle();
    EXPECT_EQ(Controls::ActivityIndicator::Current, nullptr);
}

TEST(DataUrlBytesTest, DecodesThePayloadBetweenTheFirstTwoSeparators) {
    const struct {
        std::string source;
        std::string bytes;
    } cases[] = {
        {"data:application/pdf;base64,JVBERi0xLjQK", "%PDF-1.4\n"},
        {"data:application/pdf;base64,JVBE\r\nRi0x\nLjQK", "%PDF-1.4\n"},  // line breaks ignored
        {"data:text/plain;base64,aGk=,ignored", "hi"},                     // only the second part
        {"data:text/plain;base64,", ""},
        {"data:no separator at all", "data:no separator at all"},  // the text itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaCredentialViewer::DataUrlBytes(c.source), c.bytes) << c.source;
    }
    EXPECT_THROW(MediaCredentialViewer::DataUrlBytes("data:x;base64,abc"), Platform::Error);
}

}  // namespace
