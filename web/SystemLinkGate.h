#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/ui/ActivityViewController.h"

namespace Tessrin::IOS {

// The one way a URL leaves the app for the system's handlers (browser, mail, telephone, the settings
// page): it must be a URL the app reads, of a scheme the app hands on. Anything else stays in the app,
// with a console line that names its scheme and host only (a query or a path may hold secrets).
class SystemLinkGate {
public:
    SystemLinkGate() = delete;

    // The web's, mail and telephone links; besides them only the application's settings page itself
    // (Application::kOpenSettingsUrlString, a scheme and nothing more). A mail link that asks the mail
    // program to attach a file does not pass.
    static const std::array<std::string_view, 4>& Schemes();
    static bool Allows(const std::string& url) noexcept;
    // False when the gate refused the URL or the system could not open it.
    static bool Open(const std::string& url);

    // The share sheet's "Open": a file URL goes to the system only as a document the app stored in
    // folder (a regular file inside it, symbolic links and ".." resolved) of a kind the app downloads,
    // handed over as the file URL of the resolved file; any other file stays in the app. Every other
    // item goes through Open.
    using Outcome = Platform::ActivityViewController::OpenOutcome;
    static Outcome OpenShared(const std::string& item, const std::string& folder);

    static constexpr const char* kRefusedPrefix = "Not handed to the system: ";
};

}  // namespace Tessrin::IOS
