#include "web/TessrinWkController.h"

#include "platform/foundation/Paths.h"
#include "resources/Texts.h"

namespace Tessrin::IOS::Views {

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

TessrinWkController::TessrinWkController() { InitializeFields(); }

TessrinWkController::TessrinWkController(std::intptr_t /*handle*/) { InitializeFields(); }

void TessrinWkController::InitializeFields() {
    if (DocumentFolder.empty()) {
        DocumentFolder = Platform::Paths::Current().LocalApplicationData();
    }
    PageStatusText = Texts::PageStatusMessage;
    SlowLoadText = Texts::SlowLoadMessage;
    ScanParameter = "";
    ScanPathSegment = "";
    CookieText = Texts::BlankText;
}

}  // namespace Tessrin::IOS::Views
