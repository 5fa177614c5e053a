#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/MainLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

namespace Tessrin::IOS::Views {

// The application's one main screen: hosts the shared portal web view and the state of the page
// requests and scans.
class TessrinWkController : public Platform::ViewController {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_TessrinWkController";

    TessrinWkController();
    // The platform hands over an existing native object.
    explicit TessrinWkController(std::intptr_t handle);

    // Instance fields.
    std::shared_ptr<Platform::Label> ToastLabel;
    std::shared_ptr<Platform::Label> StatusLabel;
    std::shared_ptr<Platform::Timer> LoadTimer;
    std::shared_ptr<Platform::Image> PortraitLaunchImage;
    std::shared_ptr<Platform::Image> LandscapeLaunchImage;
    std::string PageStatusText;
    std::string SlowLoadText;
    std::string ScannerType;
    std::string ScanParameter;
    std::string ScanPathSegment;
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

private:
    void InitializeFields();
};

}  // namespace Tessrin::IOS::Views
