#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Event.h"
#include "platform/core/Task.h"

namespace Platform {

// What the TLS layer found wrong with a server's certificate (a bit set).
enum class SslPolicyErrors : unsigned {
    None = 0,
    RemoteCertificateNotAvailable = 1,
    RemoteCertificateNameMismatch = 2,
    RemoteCertificateChainErrors = 4,
};

constexpr SslPolicyErrors operator|(SslPolicyErrors a, SslPolicyErrors b) {
    return static_cast<SslPolicyErrors>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasAny(SslPolicyErrors errors, SslPolicyErrors of) {
    return (static_cast<unsigned>(errors) & static_cast<unsigned>(of)) != 0;
}

// A certificate as the validation callback sees it.
struct ServerCertificate {
    std::string Subject;
    std::string Issuer;
};

// Decides on a server certificate after the TLS layer has checked it. It can only reject: a
// certificate the TLS layer refused stays refused whatever the callback answers.
using ServerCertificateValidationCallback =
    std::function<bool(const void* sender, const ServerCertificate& certificate,
                       const std::vector<ServerCertificate>& chain, SslPolicyErrors errors)>;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string Method = "GET";
    std::string Url;
    HttpHeaders Headers;
    std::string Body;
    // For streaming downloads: when set, the reply body goes here piece by piece instead of into
    // HttpResponse::Body.
    std::function<void(std::string_view chunk)> BodySink;
    // Bytes received so far and expected (0 when unknown); answering false cancels the transfer.
    std::function<bool(std::int64_t received, std::int64_t expected)> Progress;
    // When set, each redirect hop's Cookie header is the answer for that hop's URL (none when empty)
    // instead of the first request's.
    std::function<std::string(const std::string& url)> CookiesForRedirect;
};

struct HttpResponse {
    long StatusCode = 0;
    HttpHeaders Headers;
    std::string Body;

    bool IsSuccess() const { return StatusCode >= 200 && StatusCode < 300; }
    // The first header of that name, in any case.
    std::optional<std::string> Header(const std::string& name) const;
};

// Which redirects a client follows. None returns the 3xx reply itself (GetString and UploadString treat
// it as a failure). SameOrigin follows one only to the same scheme, host and port, so a body, a cookie
// or an authorisation header never leaves the origin and https never falls back to http; a redirect
// anywhere else fails the transfer with a WebException. Browser also follows a redirect to another
// origin when it goes to https, as a browser fetches a document: a hop that has left the first
// request's origin carries no authorisation header, no body and none of the first request's cookies
// (only those of CookiesForRedirect for its own URL). With both, https never goes to http and a chain
// ends after 10 redirects.
enum class RedirectPolicy { None, SameOrigin, Browser };

// The outcome of an asynchronous upload: cancelled, failed, or the reply text.
struct UploadCompletedArgs {
    bool Cancelled = false;
    std::optional<Error> Failure;
    std::string Result;
};

// An HTTP client on libcurl. TLS peer and host verification are always on; trust anchors come from
// the system or from a CA file. Copies share their settings, their cancellation and their event.
// Failures (transport, trust, cancellation, invalid URL) are thrown as Error with the type names
// "WebException", "AuthenticationException", "OperationCanceledException" and "UriFormatException".
class HttpClient {
public:
    HttpClient();

    // Process-wide, as the platform's certificate validation callback is.
    static void SetServerCertificateValidationCallback(ServerCertificateValidationCallback callback);
    // Trust anchors for clients that name none (tests use their own CA this way).
    static void SetDefaultCaFile(std::string path);

    void SetCaFile(std::string path);
    // Sent with every request of this client (replaces a header of the same name).
    void SetHeader(const std::string& name, const std::string& value);
    // Whole-transfer limit; zero means none. Connecting alone is limited to 30 seconds.
    void SetTimeout(std::chrono::milliseconds timeout);
    // The whole-transfer limit a new client starts with (100 seconds; tests shorten it).
    static void SetDefaultTimeout(std::chrono::milliseconds timeout);
    // Ends a transfer that has received nothing for this long; zero (a new client) means no such limit.
    void SetStallLimit(std::chrono::seconds limit);
    // None for a new client.
    void SetRedirectPolicy(RedirectPolicy policy);

    // Any status is a response; only transport failures throw.
    HttpResponse Send(const HttpRequest& request) const;
    // These treat a status outside 2xx as a failure.
    std::string GetString(const std::string& url) const;
    std::string UploadString(const std::string& url, const std::string& method,
                             const std::string& body) const;

    // Run on a worker; the task resumes its awaiter as Platform tasks do.
    Task<HttpResponse> SendAsync(HttpRequest request) const;
    Task<std::string> GetStringAsync(const std::string& url) const;
    // Starts the upload; UploadCompleted is raised with the outcome (on the thread the awaiting code
    // resumes on: the main loop when started there), then the task completes with the same outcome.
    Task<UploadCompletedArgs> UploadStringAsync(const std::string& url, const std::string& method,
                                                const std::string& body) const;
    Event<const UploadCompletedArgs&>& UploadCompleted() const;

    // Cancels the running and every later transfer of this client. A transfer on a worker whose pool
    // is stopping (WorkerStop) is cancelled the same way.
    void CancelAsync() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Platform
