#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "tools/local-portal/LocationLog.h"
#include "tools/local-portal/PortalLinks.h"
#include "tools/local-portal/PortalPages.h"
#include "tools/local-portal/PortalTexts.h"
#include "tools/local-portal/RegistrationLog.h"
#include "tools/local-portal/RequestRecorder.h"

namespace Tessrin::Tools {

// The loopback portal: its pages, documents to download and the back-end endpoints (token, device
// registration, pair, location token and upload, document conversion), each request printed and kept for GET
// /__recorded.
class LocalPortal {
public:
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr const char* kRecordedPath = "/__recorded";
    // The token the portal issues; registration, pair and location uploads must carry it.
    static constexpr const char* kIssuedToken = "local-portal-token";
    // The accepted device registrations and pairs (DELETE clears them).
    static constexpr const char* kRegistrationsPath = "/__registrations";
    // The accepted location uploads (DELETE clears them).
    static constexpr const char* kLocationsPath = "/__locations";

    // configuredBaseUrl: the environment's base URL (BaseUrlEnvironment0). port: -1 keeps the URL's
    // port, 0 takes any free port, otherwise that port.
    LocalPortal(PortalTexts texts, const std::string& configuredBaseUrl, int port,
                std::size_t keepRequests = 100);

    // Binds 127.0.0.1; false when the port is taken.
    bool Bind();
    // Serves until Stop(), which may come from another thread at any time, even before Run() listens.
    bool Run();
    void Stop();

    int Port() const { return port_; }
    const std::string& BaseUrl() const { return baseUrl_; }
    const PortalTexts& Texts() const { return texts_; }
    const PortalPages& Pages() const { return *pages_; }
    const PortalLinks& Links() const { return *links_; }

    // The URL with its origin replaced by 127.0.0.1 and the port.
    static std::string WithPort(const std::string& url, int port);
    static int PortOf(const std::string& url);

    // The texts that name this portal's origin, rewritten to another port: a TESSRIN_TEXTS file
    // with them points the application at a portal started with --port.
    nlohmann::json TextOverridesForPort() const;

    // Where the origin (the app's base URL) sends a visitor: a path and query of this portal, so a
    // script or test can start the app on any page. Empty: the start page. Set before Run().
    void SetHome(std::string pathAndQuery) { home_ = std::move(pathAndQuery); }

private:
    void Route();
    void Serve(const httplib::Request& request, httplib::Response& response);
    bool ServeBackEnd(const httplib::Request& request, httplib::Response& response);
    bool ServeAppPages(const httplib::Request& request, httplib::Response& response);
    // The document conversion: a PDF made from the source the query names.
    void ServeConversion(const httplib::Request& request, httplib::Response& response) const;
    void Record(const httplib::Request& request);
    void Print(const httplib::Request& request, const httplib::Response& response) const;
    bool Authorised(const httplib::Request& request) const;
    std::string PathOfText(const std::string& name) const;

    PortalTexts texts_;
    std::string configuredBaseUrl_;
    int port_;
    std::string baseUrl_;
    std::string home_;
    std::unique_ptr<PortalLinks> links_;
    std::unique_ptr<PortalPages> pages_;
    RequestRecorder recorder_;
    RegistrationLog registrations_;
    LocationLog locations_;
    httplib::Server server_;
    std::atomic<bool> running_ = false;  // Run() has been entered and not yet returned
    std::atomic<bool> stopping_ = false;
};

}  // namespace Tessrin::Tools
