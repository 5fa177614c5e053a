#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/UIDelegate.h"
#include "platform/web/WebView.h"
#include "web/ActivityIndicatorHold.h"
#include "web/WebProcessRecovery.h"

namespace Tessrin::IOS::Views {

class TessrinWkController;

// The secondary in-app browser: one page in a web view that shares the portal's session, under a
// header with a close button, presented full screen over the web container. Its mode decides how its
// navigation delegate treats the page (redirect, document, hand-over, plain).
class ChildBrowser : public Platform::ViewController {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_ChildBrowser";
    static constexpr int kRedirectMode = 0;
    static constexpr int kDocumentMode = 1;
    static constexpr int kHandOverMode = 2;
    static constexpr int kPlainMode = 3;

    // Script panels as native alerts; new windows stay in the same web view.
    class UIWKDelegate : public Platform::UIDelegate {
    public:
        static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_ChildBrowser_UIWKDelegate";

        explicit UIWKDelegate(ChildBrowser& owner) : Owner(owner) {}
        ChildBrowser& Owner;

        void RunJavaScriptAlertPanel(Platform::WebView& webView, const std::string& message,
                                     std::function<void()> completion) override;
        void RunJavaScriptConfirmPanel(Platform::WebView& webView, const std::string& message,
                                       std::function<void(bool)> completion) override;
        std::shared_ptr<Platform::WebView> CreateWebView(
            Platform::WebView& webView, const std::shared_ptr<Platform::WebViewConfiguration>& configuration,
            const Platform::NavigationAction& action) override;
    };

    // The four modes' decisions, the moment the page is shown, and the document mode's downloads.
    class NavigationDelegate : public Platform::NavigationDelegate {
    public:
        static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_ChildBrowser_NavigationDelegate";

        NavigationDelegate(int mode, ChildBrowser& owner);

        ChildBrowser& Owner;
        bool RedirectPending = false;
        int Mode;
        static bool HandOverSent;

        void DecidePolicy(Platform::WebView& webView, const Platform::NavigationAction& action,
                          Platform::DecisionHandler decision) override;
        void DidStartProvisionalNavigation(Platform::WebView& webView) override;
        void DidFailProvisionalNavigation(Platform::WebView& webView, const Platform::Error& error) override;
        void DidFailNavigation(Platform::WebView& webView, const Platform::Error& error) override;
        void DidCommitNavigation(Platform::WebView& webView) override;
        void DidFinishNavigation(Platform::WebView& webView) override;
        // The page is loaded again; lost again soon after, the browser closes.
        void WebContentProcessDidTerminate(Platform::WebView& webView) override;

        static void LoadInto(const std::string& url, Platform::WebView& webView);
        static void OpenExternally(const std::string& url);
        void DownloadDocument(const std::string& url, const std::string& kind);
        Platform::Task<void> DownloadDocumentAsync(std::string url, std::string fileName);
        void ShowDocument(const std::string& url, const std::string& fileName, bool isFile);

        // The document kind for the page's answer to DocumentTypeScript (case-sensitive; anything
        // else, or no answer, is DocumentKind1).
        static const std::string& KindForAnswer(const std::optional<std::string>& answer);
        // The hand-over script with both values as string literals.
        static std::string HandOverScript(const std::string& pageValue);

    private:
        Platform::Task<void> DecideAsync(std::shared_ptr<Platform::WebView> webView,
                                         Platform::NavigationAction action,
                                         Platform::DecisionHandler decision);
        Platform::Task<void> FinishAsync(std::shared_ptr<Platform::WebView> webView);
        // The outcome of the mode's tests; the decision has been answered when it returns.
        Platform::Task<void> DecideForMode(Platform::WebView& webView,
                                           const Platform::NavigationAction& action,
                                           Platform::DecisionHandler& decision);

        WebProcessRecovery processRecovery_;
    };

    ChildBrowser(std::shared_ptr<Platform::WebView> mainWebView, int mode, TessrinWkController* owner);
    ~ChildBrowser() override;

    std::string PageValue;
    std::shared_ptr<Platform::WebView> WebView;
    std::shared_ptr<Platform::WebView> MainWebView;
    std::string StartUrl;
    std::shared_ptr<Platform::ImageView> LogoView;
    std::shared_ptr<Platform::Button> CloseButton;
    std::shared_ptr<Platform::View> HeaderBar;
    std::shared_ptr<Platform::Label> TitleLabel;
    TessrinWkController* Owner;
    std::optional<bool> LastConnected;
    double HeaderHeight = 0;
    int Mode;

    static bool IsConnected;
    static std::string DocumentFolder;

    void ViewDidLoad() override;
    void ViewWillLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

    void OpenPage();
    static Platform::Task<void> LoadUrlAsync(std::string url, std::shared_ptr<Platform::WebView> webView);
    static void ShowOfflineAlert();
    Platform::Task<void> ApplyUserAgentAsync();
    void CreateWebView();
    static void SetIndicatorVisible(bool show, bool force);
    // The overlay while this browser's page loads: counted once, and given back when the load fails or
    // the browser goes, so the portal under it is not left dimmed.
    void HoldIndicator();
    void ReleaseIndicator();
    void CheckConnectivity();
    void OnReachabilityChanged(const void* sender);
    void Close();

    static double ScaleWidth(double value);
    static double ScaleHeight(double value);
    static double ScaleCapped(double value);
    static double ScaleCappedFrame(double value);

    // What every creator does after setting the fields: the browser (in document mode wrapped in a new
    // navigation controller) is presented full screen from the presenter, animated.
    void PresentFrom(Platform::ViewController& presenter, std::function<void()> completion);
    // The controller that PresentFrom presented: the browser or its navigation controller.
    Platform::ViewController& PresentedController();
    // Still on screen: presented and not yet closed. A flow that outlives its browser checks this
    // before it shows anything there.
    bool IsShown();
    // Stopped when the browser is closed: a document transfer it started ends and announces nothing.
    std::stop_token ClosingToken() const { return closing_.get_token(); }

private:
    std::stop_source closing_;
    Controls::ActivityIndicatorHold indicator_;
    // Held by its presenter; the browser only points back at it.
    std::weak_ptr<Platform::ViewController> wrapper_;
};

}  // namespace Tessrin::IOS::Views
