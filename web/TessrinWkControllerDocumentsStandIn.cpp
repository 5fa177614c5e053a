// Stand-ins for the members that the document, secondary-browser, scanning and registration areas
// provide: each says on the console what it would do. Replaced by the real members when those land.
#include <string>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

void TessrinWkController::OpenChildBrowser(const std::string& startUrl, int mode, double headerHeight,
                                           const std::optional<std::string>& pageValue) {
    Platform::Console::WriteLine("Secondary browser (mode " + std::to_string(mode) + ", header " +
                                 std::to_string(headerHeight) + (pageValue ? ", with a page value" : "") +
                                 ") would open " + startUrl);
}

void TessrinWkController::ShowDocument(bool isFile) {
    Platform::Console::WriteLine(std::string("Document viewer would show ") + (isFile ? "a file for " : "") +
                                 RequestUrl.substr(0, 64));
}

void TessrinWkController::RunDownloadBranch(Platform::WebView& /*webView*/, const std::string& lowerUrl) {
    Platform::Console::WriteLine("Download would start for " + lowerUrl);
}

void TessrinWkController::StartScan() {
    Platform::Console::WriteLine("Scan would start with scanner type '" + ScannerType + "'");
}

void TessrinWkController::SaveUserPairAndRegister(const RegistrationPair& /*pair*/) {
    // The registration manager stores the pair; until then only the registration is started.
    PushRegistrationManager::Instance().RegisterDevice();
}

}  // namespace Tessrin::IOS::Views
