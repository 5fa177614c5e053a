#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/ViewController.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/WebView.h"
#include "web/WebProcessRecovery.h"

namespace Tessrin::IOS::Views {

// Shows one document (a downloaded file, a data URL or a web page) in a web view of its own that
// shares the portal's session, under a navigation bar with a share button. Presenters set the three
// fields and push it onto their navigation controller.
class MediaCredentialViewer : public Platform::ViewController {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_MediaCredentialViewer";

    // Every navigation is allowed; the activity overlay follows the loads.
    class NavigationDelegate : public Platform::NavigationDelegate {
    public:
        static constexpr const char* kRegisteredName =
            "Tessrin_IOS_Views_MediaCredentialViewer_NavigationDelegate";

        NavigationDelegate() = default;
        // A local document the engine refuses is replaced by a short note; the share action stays.
        explicit NavigationDelegate(bool showsLocalFile) : showsLocalFile_(showsLocalFile) {}

        void DecidePolicy(Platform::WebView& webView, const Platform::NavigationAction& action,
                          Platform::DecisionHandler decision) override;
        void DidStartProvisionalNavigation(Platform::WebView& webView) override;
        void DidCommitNavigation(Platform::WebView& webView) override;
        void DidFinishNavigation(Platform::WebView& webView) override;
        void DidFailProvisionalNavigation(Platform::WebView& webView, const Platform::Error& error) override;
        void DidFailNavigation(Platform::WebView& webView, const Platform::Error& error) override;
        // The document is loaded again; lost again soon after, CloseViewer runs.
        void WebContentProcessDidTerminate(Platform::WebView& webView) override;

        // Takes the viewer off screen (set by the viewer that owns the web view).
        std::function<void()> CloseViewer;

        // Nothing in the application calls it.
        static void LoadInto(const std::string& url, Platform::WebView& webView);

    private:
        bool showsLocalFile_ = false;
        bool noteShown_ = false;
        WebProcessRecovery processRecovery_;
    };

    MediaCredentialViewer() = default;
    explicit MediaCredentialViewer(std::shared_ptr<Platform::WebView> mainWebView);
    ~MediaCredentialViewer() override;

    std::shared_ptr<Platform::WebView> MainWebView;
    bool IsLocalFile = false;
    std::string Source;
    // The folder the app stores its documents in: the share sheet opens only files from it.
    std::string DocumentFolder;
    std::shared_ptr<Platform::WebView> WebView;
    std::optional<bool> LastConnected;
    static bool IsConnected;

    void ViewDidLoad() override;
    void ViewWillLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

    void CheckConnectivity();
    void OnReachabilityChanged(const void* sender);
    void LoadContent();
    void CreateWebView();
    void LoadDocument();
    static void ShowOfflineAlert();
    void OnShareTapped(const void* sender);
    void ShareDocument(const std::string& subject);
    static void SetIndicatorVisible(bool show, bool force);
    Platform::Task<void> ApplyUserAgentAsync();

    static double ScaleHeight(double value);
    static double ScaleWidth(double value);
    static double ScaleCapped(double value);
    static double ScaleCappedFrame(double value);

    // The bytes a data URL carries: the Base64 text between the first and the second separator
    // (characters outside the alphabet, line breaks among them, are skipped), or the whole text when
    // it has no separator. Throws Platform::Error when the payload cannot be decoded at all.
    static std::string DataUrlBytes(const std::string& source);
};

}  // namespace Tessrin::IOS::Views
