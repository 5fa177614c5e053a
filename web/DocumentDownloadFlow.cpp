#include "web/DocumentDownloadFlow.h"

#include <exception>
#include <utility>

#include "platform/core/Error.h"
#include "platform/sdk/ProgressHud.h"
#include "platform/ui/AlertView.h"
#include "platform/web/WebsiteDataStore.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "web/CookieSelection.h"
#include "web/DownloadHelper.h"

namespace Tessrin::IOS {

namespace {

constexpr int kMaskType = 1;
constexpr double kHudMilliseconds = 1000.0;
constexpr double kFixedHudSetting = 2.0;

// The HUD of one transfer: shown when the flow starts and gone when it ends, however it ends. Only a
// stored document gets the done status (which then goes by itself).
class HudSession {
public:
    HudSession() { DocumentDownloadFlow::ShowStartHud(); }
    ~HudSession() {
        try {
            Dismiss();
        } catch (...) {
            // Nothing left to show it on.
        }
    }
    HudSession(const HudSession&) = delete;
    HudSession& operator=(const HudSession&) = delete;

    void Finish(const std::string& status) {
        if (std::exchange(up_, false)) {
            Platform::ProgressHud::ShowStatus(status, kHudMilliseconds);
        }
    }
    void Dismiss() {
        if (std::exchange(up_, false)) {
            Platform::ProgressHud::Dismiss();
        }
    }

private:
    bool up_ = true;
};

}  // namespace

void DocumentDownloadFlow::ShowStartHud() {
    auto& hud = Platform::ProgressHud::Shared();
    hud.SetBackgroundColor(ColorA());
    hud.SetForegroundColor(ColorB());
    hud.SetRingThickness(kFixedHudSetting);
    hud.SetCornerRadius(kFixedHudSetting);
    Platform::ProgressHud::Show(Texts::DownloadStartText, 0.0f, kMaskType);
}

std::shared_ptr<DownloadProgressReceiver> DocumentDownloadFlow::MakeHudReceiver() {
    auto receiver = std::make_shared<DownloadProgressReceiver>();
    // An unknown total leaves the fraction out: the HUD spins instead of showing a wrong ring.
    receiver->AddHandler([](const DownloadProgress& progress) {
        Platform::ProgressHud::Show(Texts::DownloadProgressText, progress.Fraction(), kMaskType);
    });
    receiver->AddHandler([](const DownloadProgress& progress) {
        Platform::ProgressHud::Shared().ShowProgress(Texts::DownloadProgressText, progress.Fraction(),
                                                     kMaskType, kHudMilliseconds);
    });
    return receiver;
}

void DocumentDownloadFlow::ShowFailureAlert() {
    auto alert =
        std::make_shared<Platform::AlertView>(Texts::DownloadFailedTitle, Texts::DownloadFailedMessage,
                                              Texts::DownloadFailedButton, std::vector<std::string>{});
    AnalyticsManager::Instance().LogEvent(Texts::DocumentEventName, Texts::DocumentMissingText);
    alert->Show();
}

Platform::Task<void> DocumentDownloadFlow::RunAsync(std::string url, std::string fileName, std::string folder,
                                                    std::shared_ptr<Platform::WebView> mainWebView,
                                                    std::function<void(const std::string&)> keepCookieText,
                                                    std::function<void()> showDocument,
                                                    std::stop_token stop) {
    try {
        HudSession hud;
        auto receiver = MakeHudReceiver();
        if (!mainWebView) {
            throw Platform::Error("there is no shared web view to take cookies from");
        }
        auto store = mainWebView->Configuration()->DataStore();
        if (!store) {
            store = Platform::WebsiteDataStore::Default();
        }
        const auto fetching = store->GetAllCookies();
        const auto cookies = co_await fetching;
        if (stop.stop_requested()) {
            co_return;
        }
        const std::string cookieText = CookieSelection::HeaderText(cookies, url);
        keepCookieText(cookieText);
        // Later hops of a redirect carry the cookies of their own URL, not these.
        std::function<std::string(const std::string&)> cookiesFor = [cookies](const std::string& hopUrl) {
            return CookieSelection::HeaderText(cookies, hopUrl);
        };
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        const auto transfer = DownloadHelper::TransferAsync(url, fileName, receiver, folder, cookieText,
                                                            std::move(cookiesFor), stop);
        const DownloadHelper::Outcome outcome = co_await transfer;
        if (outcome.Cancelled || stop.stop_requested()) {
            co_return;
        }
        const std::string path = DownloadHelper::PathInFolder(folder, fileName);
        AnalyticsManager::Instance().LogEvent(Texts::DownloadPathEventName,
                                              Texts::DownloadPathEventPrefix + path);
        // This transfer's own result: a file of that name may be one it refused to replace.
        if (outcome.Stored) {
            hud.Finish(Texts::DownloadDoneLogPrefix + fileName);
            showDocument();
            AnalyticsManager::Instance().LogEvent(Texts::DocumentEventName, Texts::DocumentShownText);
        } else {
            hud.Dismiss();
            ShowFailureAlert();
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

}  // namespace Tessrin::IOS
