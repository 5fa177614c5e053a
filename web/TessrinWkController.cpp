/*
 * Runs the main screen's life cycle: ViewDidLoad sets up the page, labels and observers, each
 * layout pass places the views again, and the event handlers lead back to a reload, a connectivity
 * check or the start page. The web view, the launch overlay and the connectivity flags are static,
 * so they are shared between controllers and outlive any one of them. The reachability handler
 * lives from ViewWillAppear to ViewWillDisappear, the notification observers from ViewDidLoad to
 * the destructor. Work from other threads comes in through the forwarders at the end.
 */
#include "web/TessrinWkController.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "notifications/LocationPlaceManager.h"
#include "platform/core/Backend.h"
#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TextUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/LabelSettings.h"
#include "services/ReachabilityHelper.h"
#include "shell/AppDelegate.h"
#include "web/ContainerColors.h"

namespace Tessrin::IOS::Views {

// Null until a web view has been made, so the methods here test it before each use.
std::shared_ptr<Platform::WebView> TessrinWkController::SharedWebView;
std::shared_ptr<Platform::ImageView> TessrinWkController::LaunchOverlay;
bool TessrinWkController::IsConnected = false;
int TessrinWkController::OfflinePageShown = 0;
// Filled from the platform's paths when the controller is first made (the backend is known then).
std::string TessrinWkController::DocumentFolder;
bool TessrinWkController::OfflineHandled = false;
bool TessrinWkController::IsOnline = false;
std::mutex TessrinWkController::SyncRoot;
bool TessrinWkController::RequestPending = false;

namespace {

using Platform::TextUtil::Contains;
using Platform::TextUtil::ToLowerAscii;

constexpr double kToastAlpha = 0.5;

void ReportError(const std::string& message) {
    AnalyticsManager::Instance().LogError(message);
}

// Throws instead of returning null, so callers can use the reference directly.
Platform::Window& ApplicationWindow() {
    if (!AppDelegate::Window) {
        throw Platform::Error("the application window does not exist");
    }
    return *AppDelegate::Window;
}

}  // namespace

TessrinWkController::TessrinWkController() {
    InitializeFields();
}

TessrinWkController::TessrinWkController(std::intptr_t /*handle*/) {
    InitializeFields();
}

TessrinWkController::~TessrinWkController() {
    // The handlers capture this, so none may stay registered after the controller is gone.
    // ViewWillDisappear removes this one too; the call here covers a controller destroyed while
    // still on screen.
    ReachabilityHelper::RemoveChangedHandler(this);
    // The platform may already be gone when the process ends.
    if (Platform::Backend::Has<Platform::NotificationCenter>()) {
        auto& center = Platform::NotificationCenter::Default();
        center.RemoveObserver(this, Texts::PageNotificationName);
        center.RemoveObserver(this, Platform::Application::kDidChangeStatusBarOrientationNotification);
    }
}

// Both constructors come through here, so a controller made from a native handle starts with the
// same values as any other.
void TessrinWkController::InitializeFields() {
    if (DocumentFolder.empty()) {
        DocumentFolder = Platform::Paths::Current().Documents();
    }
    LocationPlaces = std::make_shared<LocationPlaceManager>();
    PageStatusText = Texts::PageStatusMessage;
    SlowLoadText = Texts::SlowLoadMessage;
    ScanParameter = "";
    ScanPathSegment = "";
    CookieText = Texts::BlankText;
}

void TessrinWkController::ViewDidLoad() {
    // A step that throws skips the ones after it, observers included; the error is logged and goes
    // no further.
    try {
        ViewController::ViewDidLoad();
        GetView()->SetBackgroundColor(ContainerColors::Background());
        RunStepInBackground();
        CheckConnectivity();
        SetUpProximity();
        // The connectivity check has already decided on the offline page when it showed it; a second
        // decision would load it again and log the same line twice.
        if (!(OfflinePageShown == 1 && !IsConnected)) {
            LoadStartPage(false);
        }
        CreateToastLabel();
        CreateScanOverlay();
        // The last argument is the key under which the destructor removes the observer.
        Platform::NotificationCenter::Default().AddObserver(
            Texts::PageNotificationName,
            [this](const Platform::Notification& notification) { OnPageNotification(notification); }, this);
        Platform::Application::ObserveStatusBarOrientationChanges(
            [this](const void* sender, const Platform::Notification& notification) {
                OnStatusBarOrientationChanged(sender, notification);
            },
            this);
        AnalyticsManager::Instance().LogScreenView(Texts::ContainerScreenName);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

void TessrinWkController::ViewWillLayoutSubviews() {
    ViewController::ViewWillLayoutSubviews();
    UpdateLaunchImage();
    const auto& view = GetView();
    const double width = view->Frame().width;
    const double height = view->Frame().height;
    const auto statusBar = Platform::Application::Shared().StatusBarFrame();
    if (SharedWebView) {
        // The page starts below the status bar and gives up its height: with a bar 20 high at y 0
        // and a view of 375 x 667, the frame is 0, 20, 375, 647.
        SharedWebView->SetFrame({0, statusBar.y + statusBar.height, width, height - statusBar.height});
    }
    if (LaunchOverlay) {
        LaunchOverlay->SetFrame(ApplicationWindow().Frame());
        KeepLaunchOverlayAboveTheScreens();
    }
    if (StatusLabel) {
        // The bottom fifth of the view: at a height of 1000, y is 800 and the height 200.
        StatusLabel->SetFrame({0, height / 5 * 4, width, height / 5});
    }
    LayoutScanOverlay();
    if (CameraOverlay) {
        // The overlay comes first, because the preview layer takes its frame from the overlay's
        // new bounds.
        CameraOverlay->SetFrame(view->Bounds());
        if (PreviewLayer) {
            PreviewLayer->SetFrame(CameraOverlay->Bounds());
            UpdatePreviewOrientation();
        }
    }
}

// The window adds its root view (the navigation controller's, holding this one) once this view has
// loaded, and so above the launch overlay made while it loaded: the root view goes behind it again.
void TessrinWkController::KeepLaunchOverlayAboveTheScreens() {
    const auto& window = AppDelegate::Window;
    // There is nothing to reorder unless the overlay sits directly in the window and a root view
    // exists. LaunchOverlay itself must not be null; the layout pass tests it before calling.
    if (!window || LaunchOverlay->Superview() != window.get() || !window->RootViewController()) {
        return;
    }
    const auto& screens = window->RootViewController()->GetView();
    const auto& subviews = window->Subviews();
    // The second search starts at the overlay, so it finds the root view only when that lies in
    // front. Once the order is right, or if the overlay is not in the list, later layout passes
    // move nothing.
    const auto overlay = std::find(subviews.begin(), subviews.end(), LaunchOverlay);
    if (std::find(overlay, subviews.end(), screens) != subviews.end()) {
        window->InsertSubviewAtBack(screens);
    }
}

void TessrinWkController::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    if (auto* navigation = GetNavigationController()) {
        // Done on every appearance, so the bar is hidden again after a return from a pushed screen
        // that showed it.
        navigation->SetNavigationBarHidden(true, false);
    }
    ReachabilityHelper::AddChangedHandler([this](const void* sender) { OnReachabilityChanged(sender); },
                                          this);
}

void TessrinWkController::ViewWillDisappear(bool animated) {
    ViewController::ViewWillDisappear(animated);
    ReachabilityHelper::RemoveChangedHandler(this);
}

void TessrinWkController::ViewDidUnload() {
    ViewController::ViewDidUnload();
}

void TessrinWkController::ViewWillTransitionToSize(Platform::Size size) {
    ViewController::ViewWillTransitionToSize(size);
    if (PreviewLayer) {
        UpdatePreviewOrientation();
    }
}

void TessrinWkController::RelayoutScanOverlay() {
    LayoutScanOverlay();
}

// Uses the image already held for the current orientation, including one set by
// ChooseLaunchImages, and loads the default by name only when there is none. If that load gives
// null, the next layout pass tries again.
void TessrinWkController::UpdateLaunchImage() {
    auto load = [](std::shared_ptr<Platform::Image>& image, const std::string& name) {
        if (image) {
            if (LaunchOverlay) {
                LaunchOverlay->SetImage(image);
            }
        } else {
            // Shown from the next layout pass on.
            image = Platform::Image::FromBundle(name);
        }
    };
    if (IsPortrait()) {
        load(PortraitLaunchImage, Texts::PortraitLaunchImageName);
    } else {
        load(LandscapeLaunchImage, Texts::LandscapeLaunchImageName);
    }
}

// Goes through the launch images listed in the bundle's information dictionary and keeps the best
// match for the current orientation only. A missing key or image ends the search with a log line,
// and choices made from earlier entries stay.
void TessrinWkController::ChooseLaunchImages() {
    try {
        const auto entries = Platform::Bundle::Main().ObjectForInfoDictionaryKey(Texts::LaunchImagesKey);
        if (!entries || !entries->is_array()) {
            throw Platform::Error("the value under " + Texts::LaunchImagesKey + " is not an array",
                                  "InvalidCast");
        }
        const bool portrait = IsPortrait();
        const auto windowSize = ApplicationWindow().Bounds().GetSize();
        const double viewWidth = GetView()->Frame().width;
        const std::string deviceOrientation = ToLowerAscii(Platform::Device::Current().OrientationText());
        // Lets the first wide enough entry replace whatever LandscapeLaunchImage held before, and
        // keeps the width comparison from reading a null image.
        bool chosen = false;
        for (const auto& entry : *entries) {
            const std::string name = entry.at(Texts::LaunchImageNameKey).get<std::string>();
            const auto image = Platform::Image::FromBundle(name);
            if (!image) {
                throw Platform::Error("no bundle image named " + name);
            }
            const auto size = image->GetSize();
            if (portrait) {
                const std::string orientation = entry.at(Texts::LaunchImageOrientationKey).get<std::string>();
                // Portrait needs the exact window size, and the entry's orientation only has to
                // occur within the device's, ignoring case. The last matching entry wins.
                if (size == windowSize && Contains(deviceOrientation, ToLowerAscii(orientation))) {
                    PortraitLaunchImage = image;
                }
            } else if (size.width >= viewWidth) {
                // The narrowest image that still covers the view; ties go to the later entry.
                if (!chosen || LandscapeLaunchImage->GetSize().width >= size.width) {
                    // For a view 1000 wide and images 900, 1200, 1100 and 1100 wide, 900 is passed
                    // over, 1200 is taken, 1100 replaces it, and the second 1100 replaces the
                    // first.
                    LandscapeLaunchImage = image;
                    chosen = true;
                }
            }
        }
    } catch (const std::exception& e) {
        ReportError(Texts::LaunchImageErrorPrefix + e.what());
    }
}

void TessrinWkController::CreateToastLabel() {
    const auto& view = GetView();
    const double width = view->Frame().width;
    const double height = view->Frame().height;
    ToastLabel = std::make_shared<Platform::Label>();
    ToastLabel->SetBackgroundColor(ContainerColors::Toast());
    ToastLabel->SetAlpha(kToastAlpha);
    // Leaves 10 points at each side and 20 below: in a view of 375 x 667 the label is 355 wide and
    // runs from y 497 to 647.
    ToastLabel->SetFrame({10, height - 170, width - 20, 150});
    ToastLabel->SetHidden(true);
    ApplyLabelSettings(*ToastLabel);
    view->AddSubview(ToastLabel);
    view->BringSubviewToFront(ToastLabel);
}

bool TessrinWkController::IsPhone() const {
    return Platform::Device::Current().UserInterfaceIdiom() == Platform::Device::kPhoneIdiom;
}

bool TessrinWkController::IsPortrait() const {
    // The status bar's orientation has no face-up or face-down value, unlike the device's. 1 is
    // upright and 2 upside down; anything else, unknown included, counts as landscape.
    const int orientation = Platform::Application::Shared().StatusBarOrientation();
    return orientation == 1 || orientation == 2;
}

void TessrinWkController::ReloadWebView() {
    if (SharedWebView) {
        SharedWebView->Reload();
    }
}

double TessrinWkController::ScaleFontWidth(double value) {
    // The design width's scale, with no orientation test (unlike ScaleFont).
    return ScaleWidth(value);
}

void TessrinWkController::OnReachabilityChanged(const void* /*sender*/) {
    // Moves the check to the main thread, whichever thread the change was reported on.
    Platform::ViewController::InvokeOnMainThread([this] { CheckConnectivity(); });
}

void TessrinWkController::OnReloadAlertButton(const void* /*sender*/, std::int64_t buttonIndex) {
    // Only the button with index 0 loads the start page; any other leaves the screen as it is.
    if (buttonIndex != 0) {
        return;
    }
    // The overlay would otherwise go on covering the page about to load.
    if (LaunchOverlay) {
        LaunchOverlay->SetHidden(true);
    }
    LoadStartPage(false);
}

void TessrinWkController::OnPageNotification(const Platform::Notification& /*notification*/) {
    // The notification's content is not read: any post under the page's name reloads the web view.
    ReloadWebView();
}

void TessrinWkController::OnStatusBarOrientationChanged(const void* /*sender*/,
                                                        const Platform::Notification& /*notification*/) {
    RelayoutScanOverlay();
}

void TessrinWkController::ReloadWebViewOnMainThread() {
    Platform::ViewController::InvokeOnMainThread([] { ReloadWebView(); });
}

void TessrinWkController::ReloadPageOnMainThread() {
    Platform::ViewController::InvokeOnMainThread([] { ReloadWebView(); });
}

void TessrinWkController::StopLoadTimerOnMainThread() {
    Platform::ViewController::InvokeOnMainThread([this] { StopLoadTimer(); });
}

void TessrinWkController::ShowOfflinePageOnMainThread() {
    Platform::ViewController::InvokeOnMainThread([this] {
        // The try is inside the lambda so that a failure is caught where the work runs. Without a
        // home URL the return address is empty.
        try {
            ShowOfflinePageReturningTo(AppDelegate::HomeUrl.value_or(""));
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    });
}

void TessrinWkController::ReloadWebViewOnMainQueue() {
    // The lambda captures nothing, so it stays valid even if this controller is gone when it runs.
    // The event is logged whether or not the reload has happened yet.
    Platform::MainLoop::Current().Post([] { ReloadWebView(); });
    AnalyticsManager::Instance().LogEvent(Texts::MainQueueEventName, Texts::MainQueueEventValue);
}

void TessrinWkController::RunStepInBackground() {
    Platform::RunOnWorker([this] {
        // An exception must not leave the worker's function, so it is logged here.
        try {
            PrepareDocumentFolder();
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    });
}

void TessrinWkController::PrepareDocumentFolder() {
    // Creates missing parent folders as well, and an existing folder is no error. A real failure
    // throws and is caught in RunStepInBackground.
    std::filesystem::create_directories(DocumentFolder);
}

}  // namespace Tessrin::IOS::Views
