#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/core/Task.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"
#include "platform/media/CaptureSession.h"
#include "platform/media/MetadataObject.h"
#include "platform/media/PreviewLayer.h"
#include "platform/sdk/BarcodeKitCode.h"
#include "platform/sdk/BarcodeKitPicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/UIDelegate.h"
#include "platform/web/WebView.h"
#include "scanning/BCCameraLayer.h"
#include "services/RegistrationPair.h"
#include "web/WebProcessRecovery.h"

namespace Tessrin::IOS {
class LocationPlaceManager;
}

namespace Tessrin::IOS::Views {

class ChildBrowser;

// The application's one main screen: hosts the shared portal web view and the state of the page
// requests and scans. Its members are spread over TessrinWkController*.cpp by concern.
class TessrinWkController : public Platform::ViewController {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_TessrinWkController";

    // Decides the shared web view's navigations and hands finished pages to the container.
    class NavigationDelegate : public Platform::NavigationDelegate {
    public:
        static constexpr const char* kRegisteredName =
            "Tessrin_IOS_Views_TessrinWkController_NavigationDelegate";

        explicit NavigationDelegate(TessrinWkController& owner);

        TessrinWkController& Owner;
        std::vector<std::string> SystemLinkTexts;
        long LastNavigationType = 0;
        static bool LoadTimerStarted;
        // Nothing sets it; while set, the hand-over page is allowed like any other page.
        static bool HandOverVetoed;

        void DecidePolicy(Platform::WebView& webView, const Platform::NavigationAction& action,
                          Platform::DecisionHandler decision) override;
        void DidStartProvisionalNavigation(Platform::WebView& webView) override;
        void DidCommitNavigation(Platform::WebView& webView) override;
        void DidFinishNavigation(Platform::WebView& webView) override;
        void DidFailProvisionalNavigation(Platform::WebView& webView, const Platform::Error& error) override;
        void DidFailNavigation(Platform::WebView& webView, const Platform::Error& error) override;
        // The page is loaded again; lost again soon after, the offline page comes instead.
        void WebContentProcessDidTerminate(Platform::WebView& webView) override;

        // The decision's steps; completes with the policy, or fails (the caller then cancels).
        Platform::Task<Platform::NavigationPolicy> DecideAsync(Platform::WebView& webView,
                                                               Platform::NavigationAction action);
        Platform::Task<void> DecidePolicyAsync(Platform::WebView& webView, Platform::NavigationAction action,
                                               Platform::DecisionHandler decision);
        // load: the number the container gave the load when it started.
        Platform::Task<void> DidStartProvisionalNavigationAsync(Platform::WebView& webView,
                                                                std::uint64_t load);
        Platform::Task<void> DidFinishNavigationAsync();

    private:
        WebProcessRecovery processRecovery_;
    };

    // The page's script panels and new-window requests.
    class UIWKDelegate : public Platform::UIDelegate {
    public:
        static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_TessrinWkController_UIWKDelegate";

        explicit UIWKDelegate(TessrinWkController& owner) : Owner(owner) {}

        TessrinWkController& Owner;

        void RunJavaScriptAlertPanel(Platform::WebView& webView, const std::string& message,
                                     std::function<void()> completion) override;
        void RunJavaScriptConfirmPanel(Platform::WebView& webView, const std::string& message,
                                       std::function<void(bool)> completion) override;
        std::shared_ptr<Platform::WebView> CreateWebView(
            Platform::WebView& webView, const std::shared_ptr<Platform::WebViewConfiguration>& configuration,
            const Platform::NavigationAction& action) override;
    };

    TessrinWkController();
    // The platform hands over an existing native object.
    explicit TessrinWkController(std::intptr_t handle);
    ~TessrinWkController() override;

    // Instance fields.
    std::shared_ptr<LocationPlaceManager> LocationPlaces;
    std::shared_ptr<Platform::Label> ToastLabel;
    std::shared_ptr<Platform::Label> StatusLabel;
    std::shared_ptr<Platform::Timer> LoadTimer;
    std::shared_ptr<Platform::Image> PortraitLaunchImage;
    std::shared_ptr<Platform::Image> LandscapeLaunchImage;
    std::string PageStatusText;
    std::string SlowLoadText;
    std::shared_ptr<Platform::Label> ScanTitleLabel;
    std::shared_ptr<Platform::Button> ScanCloseButton;
    std::shared_ptr<Platform::Button> ScanTorchButton;
    std::string CookieText;
    bool PortalReady = false;
    bool LocationUploadEnabled = false;
    bool UpdateChecked = false;
    bool LastPageRestored = false;
    long Orientation = 0;
    bool OverlayRevealed = false;

    // Statics.
    static std::shared_ptr<Platform::WebView> SharedWebView;
    static std::shared_ptr<Platform::ImageView> LaunchOverlay;
    static bool IsConnected;
    static bool IsOnline;
    static int OfflinePageShown;
    static std::string DocumentFolder;
    static std::mutex SyncRoot;
    static bool OfflineHandled;
    static bool RequestPending;

    // View callbacks.
    void ViewDidLoad() override;
    void ViewWillLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidUnload() override;
    void ViewWillTransitionToSize(Platform::Size size) override;

    // Layout, launch images, labels.
    void LayoutScanOverlay();
    void RelayoutScanOverlay();
    void UpdateLaunchImage();
    void ChooseLaunchImages();
    void CreateToastLabel();
    bool IsPhone() const;
    bool IsPortrait() const;
    static void ReloadWebView();
    static double ScaleFontWidth(double value);
    void OnReachabilityChanged(const void* sender);
    void OnReloadAlertButton(const void* sender, std::int64_t buttonIndex);
    void OnPageNotification(const Platform::Notification& notification);
    void OnStatusBarOrientationChanged(const void* sender, const Platform::Notification& notification);

    // Main-thread forwarders and the background step.
    void ReloadWebViewOnMainThread();
    void ReloadPageOnMainThread();
    void StopLoadTimerOnMainThread();
    void ShowOfflinePageOnMainThread();
    void ReloadWebViewOnMainQueue();
    void RunStepInBackground();
    // The worker step: makes sure the documents folder exists (files only, no views).
    void PrepareDocumentFolder();

    // Shared web view and page loading.
    void EnsureWebView();
    static void LoadUrl(const std::string& url);
    void LoadStartPage(bool useHome);
    static void ShowOfflinePage();
    // The offline page, which opens returnUrl by itself once the portal answers.
    static void ShowOfflinePage(const std::string& returnUrl);
    void SaveLastPage(const std::string& url);
    void CheckConnectivity();
    void OnLoadFailed();
    // During the launch one timer watches it, whatever its loads do; once the portal is ready, each
    // load gets a timer of its own from its own start.
    void StartLoadTimer();
    void StopLoadTimer();
    // A failure the engine gives when the portal cannot be reached: the connection refused, no route to
    // it, its name unknown, or no answer in time.
    static bool IsUnreachable(const Platform::Error& error);
    static void SetIndicatorVisible(bool show, bool force);
    void OnPageFinished();
    Platform::Task<void> ApplyUserAgentAsync();
    void SetUpProximity();

    // Scan overlay views.
    void CreateScanOverlay();
    double ScaleFont(double value);
    static double ScaleHeight(double value);
    static double ScaleWidth(double value);
    void UpdatePreviewOrientation();

    // Documents and secondary browser
    // The request being handled.
    static std::string RequestUrl;
    static std::string DownloadUrl;
    static std::string DownloadFileName;
    // What the download branch makes of a request URL: what to fetch and the file name to store it as.
    struct DownloadTarget {
        std::string Url;
        std::string FileName;
        std::string Extension;
        bool RunsQueryScripts = false;
    };
    // The naming steps of the download branch; throws Platform::Error when no download extension
    // matches or a query download has no file-name parameter. timestamp fills TimestampNameFormat;
    // startQueryScripts runs for a query download before its file-name parameter is looked up.
    static DownloadTarget NameDownload(const std::string& requestUrl, const std::string& lowerUrl,
                                       std::int32_t environment, const std::string& timestamp,
                                       const std::function<void()>& startQueryScripts = {});
    // The dispatcher's download branch (action code 2) for the lower-cased request URL: empties the
    // document folder, names the download and starts DownloadDocumentAsync. Throws to the dispatcher.
    void RunDownloadBranch(const std::string& lowerUrl);
    Platform::Task<void> DownloadDocumentAsync(const void* sender, const void* args);
    // Pushes the viewer for the downloaded file (isFile) or for RequestUrl (a data URL).
    void ShowDocument(bool isFile);
    // A secondary browser in the mode at the start URL, with this controller's navigation bar height,
    // presented full screen (document mode inside a navigation controller).
    std::shared_ptr<ChildBrowser> OpenChildBrowser(
        int mode, const std::string& startUrl, const std::string& pageValue = "",
        std::function<void()> completion = [] {});

    // Scanning
    class MyMetadataOutputDelegate;
    class PickerScanDelegate;
    class OverlayCancelDelegate;
    class PickerProcessFrameDelegate;
    std::string ScannerType;
    std::string ScanParameter;
    std::string ScanPathSegment;
    std::shared_ptr<Platform::CaptureSession> CaptureSession;
    std::shared_ptr<Platform::PreviewLayer> PreviewLayer;
    std::shared_ptr<BCCameraLayer> CameraOverlay;
    // Disposed by its close button, or by StopLoadTimer once it is off screen.
    std::shared_ptr<Platform::BarcodeKitPicker> BarcodePicker;
    std::shared_ptr<PickerScanDelegate> KitScanDelegate;
    std::shared_ptr<OverlayCancelDelegate> KitCancelDelegate;
    std::shared_ptr<PickerProcessFrameDelegate> KitFrameDelegate;
    static inline std::string ScanKind;
    static inline std::string ScanResultUrl;
    static inline std::string ScanResultFallbackUrl;
    static inline std::string ScanResultTarget;
    void StartScan();
    void StartCameraScanner();
    void StartKitPicker();
    void CloseCameraScanner();
    void DismissCameraScannerOnMainThread();
    void DismissCameraScanner();
    Platform::Task<void> SendScanResultAsync(std::shared_ptr<Platform::MachineReadableCodeObject> code);
    Platform::Task<void> SendScanResultAsync(std::shared_ptr<Platform::BarcodeKitCode> code);
    Platform::Task<void> SendMultiScanResultAsync(std::string text);
    // True in the kit's multi-code mode: a batch scan without a parameter.
    bool IsMultiCodeScan() const;
    // Ends a scan still on screen before another starts, so no camera runs unowned.
    void StopRunningScan();

    // Page-request state.
    bool StartPageReloaded = false;
    bool SkipNextModeCheck = false;
    static std::string LowerRequestUrl;

    // Page-request handling.
    Platform::Task<bool> HandlePageRequestAsync(Platform::WebView& webView, Platform::UrlRequest request,
                                                long navigationType);
    void DispatchPageRequest(Platform::WebView& webView, bool& handled, bool& indicatorFlag,
                             const std::string& lowerUrl);
    Platform::Task<void> ShowCameraAccessAlert();
    // A scan request on a device without a camera the app may use: says so; its one button dismisses it.
    static Platform::Task<void> ShowNoCameraAlert();
    Platform::Task<void> ShowPermissionAlert();
    // The height of the navigation bar of this controller's navigation controller (0 without one).
    double NavigationBarHeight() const;
    // Synchronous; blocks the calling thread. Throws for a URL that is not http(s) and for transport
    // failures; none when the status is not 200.
    static std::optional<std::string> PostText(const std::string& url, const std::string& body);

    // Page script exchange.
    void SendToPage(const std::string& value);
    Platform::Task<void> ReadPageSettingsAsync();
    // Background steps: on every finished page a worker asks for a location update on the main thread
    // (reported once the portal is ready); on the first ready page a worker makes sure the document
    // folder exists. Both are awaited.
    Platform::Task<void> PageFinishedAsync();
    // Background step of a login page: the current location is uploaded (on a worker, awaited). After
    // the stored values were rejected, the reload alert offers the start page.
    Platform::Task<void> CheckPageStateAsync();
    void ShowReloadAlert();

    // Page values, update check, location.
    static Platform::Task<RegistrationPair> SavePageValuesAsync();
    Platform::Task<void> RestorePageValuesAsync(Platform::WebView& webView);
    Platform::Task<void> CheckForUpdateAsync();
    void RequestLocationUpdate();
    // The background step of every finished page: a worker hands the location update to the main thread.
    void RequestLocationUpdateOnMainThread();
    void OnLocationAuthorizationChanged(Platform::LocationManager& sender, int status);
    void UpdateLocation(bool startUpload);
    void ReportLocation(bool found, const std::string& latitude, const std::string& longitude);
    Platform::Task<void> ReportLocationAsync(bool found, std::string latitude, std::string longitude);
    Platform::Task<void> UploadCurrentLocationInBackground();
    Platform::Task<void> UploadCurrentLocationAsync();
    static Platform::Task<void> UploadLocationAsync(Platform::Location location);
    // A coordinate in the current locale's number format (the decimal separator follows the locale).
    static std::string LocaleCoordinateText(double degrees);

    // Runs work once the shared web view's first page has finished (its page-finished steps done) or
    // failed; at once when that has happened. Work that would compete with the launch's page for the
    // engine's web process waits for this.
    void AfterFirstPage(std::function<void()> work);

private:
    // The first page has finished or failed (the navigation delegate says so): runs the waiting work;
    // later calls do nothing.
    void SettleFirstPage();
    // One console line with the URL and the engine's error when the first page fails; later failures
    // are the navigation's own business.
    void ReportFirstPageFailure(const Platform::WebView& webView, const Platform::Error& error);
    void ShowDocumentAt(bool isFile, const std::string& source);
    // The authorisation handler is attached once for the controller's life.
    bool locationHandlerAdded_ = false;
    // One update check at a time: a second would show a second alert over the first.
    bool updateCheckRunning_ = false;
    Platform::Task<void> ScanAfterCameraAccessAsync();
    Platform::Task<void> ShowSettingsAlertAsync(std::string eventName, std::string eventValue,
                                                std::string title, std::string message);

    void InitializeFields();
    void TickLoadTimer(int& ticks);
    void KeepLaunchOverlayAboveTheScreens();

    // The shared web view's loads as the navigation delegate reports them (main thread): each start gets
    // a number, and the end of the load in progress (finished, failed or stopped) is noted whether or not
    // the handling of its start has finished.
    struct PortalLoad {
        std::uint64_t number = 0;
        std::string url;
        bool backForward = false;
        bool ended = false;
        bool finished = false;
    };
    // A load starts: once the portal is ready, the load it replaces has ended, and so has its timer.
    std::uint64_t BeginLoad(const std::string& url, bool backForward);
    // The start of this load has been handled and it goes on: it is watched, unless it has ended already
    // or a newer load has taken its place.
    void WatchLoad(std::uint64_t load);
    void EndLoadOnFinish();
    // Once the portal is ready, a failed or stopped load ends its timer, and a portal load that failed
    // because the portal cannot be reached leads to the offline page. During the launch the launch's
    // timer goes on: nothing else would take a launch that went nowhere off the launch screen.
    void EndLoadOnFailure(const Platform::Error& error);
    // The timer alone (StopLoadTimer also disposes of a picker left behind).
    void EndLoadTimer();
    void ShowOfflinePageReturningTo(const std::string& returnUrl);
    // The shared web view's process keeps ending: the offline page, which returns to the page lost once
    // the portal answers (the home page for a page elsewhere). The offline page itself is left alone.
    void GiveUpLostPage(const std::string& lostUrl);

    PortalLoad currentLoad_;
    std::uint64_t loadsStarted_ = 0;
    // The offline page now shown was loaded while the network was up (the portal did not answer): its
    // own load is then no sign that the network has come back.
    bool offlinePageLoadedOnline_ = false;

    bool firstPageSettled_ = false;
    std::vector<std::function<void()>> afterFirstPage_;
};

}  // namespace Tessrin::IOS::Views
