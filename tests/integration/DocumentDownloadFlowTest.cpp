// The web container's download branch end to end against a loopback server on the simulation
// backend: the portal's cookies for that host only, the progress HUD, the viewer or the failure alert,
// and two requests in quick succession.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/foundation/TextUtil.h"
#include "platform/sdk/ProgressHud.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/integration/LoopbackServer.h"
#include "web/MediaCredentialViewer.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::LoopbackServer;
using Views::MediaCredentialViewer;
using Views::TessrinWkController;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DocumentDownloadFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Program::Main(0, nullptr);
        world.RunUntilIdle();
        auto& store = dynamic_cast<Platform::Sim::SimWebsiteDataStore&>(
            Platform::Backend::Get<Platform::WebsiteDataStore>());
        store.SetCookies({
            {"sid", "portal-session", "127.0.0.1", "/", false, true, std::nullopt},
            {"secure", "only-https", "127.0.0.1", "/", true, false, std::nullopt},
            {"tracker", "elsewhere", "other.example", "/", false, false, std::nullopt},
            {"admin", "path", "127.0.0.1", "/admin", false, false, std::nullopt},
        });
    }

    TessrinWkController& Container() {
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }
    Platform::NavigationController& Navigation() { return *Container().GetNavigationController(); }

    void Request(const std::string& url) {
        TessrinWkController::RequestUrl = url;
        Container().RunDownloadBranch(Platform::TextUtil::ToLowerAscii(url));
    }
    template <typename Done>
    void RunUntil(Done done) {
        for (int i = 0; i < 20'000 && !done(); ++i) {
            world.RunUntilIdle();
        }
        world.RunUntilIdle();
    }
    std::vector<std::shared_ptr<MediaCredentialViewer>> Viewers() {
        std::vector<std::shared_ptr<MediaCredentialViewer>> viewers;
        for (const auto& controller : Navigation().ViewControllers()) {
            if (auto viewer = std::dynamic_pointer_cast<MediaCredentialViewer>(controller)) {
                viewers.push_back(viewer);
            }
        }
        return viewers;
    }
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

    Platform::Sim::SimWorld world;
    LoopbackServer server;
};

TEST_F(DocumentDownloadFlowTest, DocumentLinkDownloadsWithThePortalCookieAndOpensTheViewer) {
    server.Reply("/portal/files/Statement.pdf", 200, std::string(200'000, 'p'));
    Request(server.Url("/portal/files/Statement.pdf"));
    RunUntil([&] { return !Viewers().empty(); });

    ASSERT_EQ(Viewers().size(), 1u);
    const std::string path = TessrinWkController::DocumentFolder + "/statement.pdf";
    EXPECT_EQ(Viewers()[0]->Source, path);
    EXPECT_TRUE(Viewers()[0]->IsLocalFile);
    EXPECT_EQ(Read(path), std::string(200'000, 'p'));
    const auto requests = server.RequestsTo("/portal/files/Statement.pdf");
    ASSERT_EQ(requests.size(), 1u);
    // The header's trailing space does not travel.
    EXPECT_EQ(requests[0].Header("Cookie"),
              Platform::TextUtil::Trim("sid" + Texts::CookieNameValueSeparator + "portal-session" +
                                       Texts::CookiePairSeparator));
    EXPECT_EQ(Platform::TextUtil::Trim(Container().CookieText), requests[0].Header("Cookie"));
    EXPECT_TRUE(HasEvent(Texts::DownloadPathEventName, Texts::DownloadPathEventPrefix + path));
    EXPECT_TRUE(HasEvent(Texts::DocumentEventName, Texts::DocumentShownText));

    const auto& hud = Platform::ProgressHud::Shared();
    ASSERT_GE(hud.History().size(), 3u);
    EXPECT_EQ(hud.History().front(), "show " + Texts::DownloadStartText + " 0.00");
    EXPECT_EQ(hud.History().back(), "status " + Texts::DownloadDoneLogPrefix + "statement.pdf");
    EXPECT_NE(std::find(hud.History().begin(), hud.History().end(),
                        "show " + Texts::DownloadProgressText + " 1.00"),
              hud.History().end());
    EXPECT_TRUE(hud.Visible());
    world.AdvanceBy(1000ms);
    EXPECT_FALSE(hud.Visible());
}

TEST_F(DocumentDownloadFlowTest, AFailedTransferShowsTheAlertAndNoViewer) {
    server.Reply("/portal/files/missing.pdf", 500, "error page");
    Request(server.Url("/portal/files/missing.pdf"));
    RunUntil([&] { return !world.Alerts().Shown().empty(); });

    EXPECT_TRUE(Viewers().empty());
    ASSERT_EQ(world.Alerts().Shown().size(), 1u);
    EXPECT_EQ(world.Alerts().Shown()[0]->Title(), Texts::DownloadFailedTitle);
    EXPECT_TRUE(HasEvent(Texts::DocumentEventName, Texts::DocumentMissingText));
    EXPECT_FALSE(fs::exists(TessrinWkController::DocumentFolder + "/missing.pdf"));
}

TEST_F(DocumentDownloadFlowTest, AnotherHostGetsNoneOfThePortalCookies) {
    LoopbackServer other;
    other.Reply("/doc.pdf", 200, "x");
    // The same machine under another host name: the portal's host-only cookies stay behind.
    std::string url = other.Url("/doc.pdf");
    url.replace(url.find("127.0.0.1"), 9, "localhost");
    Request(url);
    RunUntil([&] { return !Viewers().empty() || !world.Alerts().Shown().empty(); });
    ASSERT_EQ(other.RequestsTo("/doc.pdf").size(), 1u);
    EXPECT_EQ(other.RequestsTo("/doc.pdf")[0].Header("Cookie"), "<none>");
}

TEST_F(DocumentDownloadFlowTest, TwoRequestsInQuickSuccessionKeepTheirOwnFiles) {
    server.Reply("/portal/files/first.pdf", 200, std::string(300'000, '1'));
    server.Reply("/portal/files/second.pdf", 200, "2");
    Request(server.Url("/portal/files/first.pdf"));
    Request(server.Url("/portal/files/second.pdf"));
    RunUntil([&] { return Viewers().size() == 2; });

    ASSERT_EQ(Viewers().size(), 2u);
    std::vector<std::string> sources = {Viewers()[0]->Source, Viewers()[1]->Source};
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{TessrinWkController::DocumentFolder + "/first.pdf",
                                                 TessrinWkController::DocumentFolder + "/second.pdf"}));
    EXPECT_EQ(Read(TessrinWkController::DocumentFolder + "/first.pdf"), std::string(300'000, '1'));
    EXPECT_EQ(Read(TessrinWkController::DocumentFolder + "/second.pdf"), "2");
}

}  // namespace
}  // namespace Tessrin::IOS
