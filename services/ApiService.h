#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"
#include "services/PushRegistration.h"
#include "services/RegistrationPair.h"

namespace Tessrin::IOS {

// The static client of the portal's back end. It never raises to its callers: network, HTTP, JSON and
// URL failures end in the empty text, no upload, or a silent end, and are not logged.
class ApiService {
public:
    // The outcome of a registration upload.
    class RegistrationCallback {
    public:
        virtual ~RegistrationCallback() = default;
        virtual void Success(const std::string& reply) = 0;
        virtual void Failure() = 0;
    };

    // One row of the location environment table.
    struct LocationEnvironment {
        std::string ClientValue;
        std::string TokenUrl;
        std::string UploadUrl;
    };

    // The reply body of a GET, or "" on any failure.
    static Platform::Task<std::string> GetStringAsync(const std::string& url);
    // A fresh token of the back end at the base URL, or "".
    static std::string GetToken(const std::string& baseUrl);
    // Completes with "" at once; the upload's outcome goes to the callback. The record's empty user
    // value is replaced with DefaultRegistrationValue in place.
    static Platform::Task<std::string> SendRegistrationAsync(
        const std::string& baseUrl, PushRegistration& registration,
        std::shared_ptr<RegistrationCallback> callback = nullptr);
    // Starts the upload and returns; nothing reports the outcome.
    static void SendPair(const std::string& baseUrl, RegistrationPair& pair);
    // The token request and the upload run on a worker; completes when both are done or failed.
    static Platform::Task<void> SendLocationAsync(const std::string& value, const std::string& latitude,
                                                  const std::string& longitude, const std::string& baseUrl);

    // Accepts exactly when the TLS layer reported no policy error.
    static bool ValidateServerCertificate(const void* sender, const Platform::ServerCertificate& certificate,
                                          const std::vector<Platform::ServerCertificate>& chain,
                                          Platform::SslPolicyErrors errors);

    // The whole text of a resource of the application; raises when there is none.
    std::string ReadResourceText(const std::string& resourceName) const;

    // The first row whose base URL equals the given one, else the fallback row.
    static LocationEnvironment LocationEnvironmentFor(const std::string& baseUrl);
    // The upload body with each value written as the contents of a JSON string.
    static std::string LocationBody(const std::string& value, const std::string& latitude,
                                    const std::string& longitude);

private:
    static void InstallCertificateValidation();
    static void SendLocation(const std::string& value, const std::string& latitude,
                             const std::string& longitude, const std::string& baseUrl);
};

}  // namespace Tessrin::IOS
