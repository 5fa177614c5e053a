#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/WorkerStop.h"
#include "platform/foundation/TextUtil.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/TlsLibrary.h"

namespace Platform {
namespace {

struct Globals {
    std::mutex mutex;
    ServerCertificateValidationCallback validation;
    std::string defaultCaFile;
    std::chrono::milliseconds defaultTimeout{100000};
};

Globals& TheGlobals() {
    static Globals globals;
    return globals;
}

Error Failure(const std::string& message, const char* type = "WebException") {
    return Error(message, type);
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct ParsedUrl {
    std::string scheme;
    std::string host;
    std::string port;  // the scheme's default when the URL names none
    // A user name or password in the URL, which libcurl would send as Basic authorisation.
    bool userInfo = false;
};

// Only absolute http and https URLs: libcurl would otherwise guess a scheme for a bare word.
ParsedUrl ParseUrl(const std::string& url) {
    const auto& curl = CurlLibrary::Get();
    UrlHandle handle(curl.Url(), curl.UrlCleanup);
    if (!handle || curl.UrlSet(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw Failure("invalid URL: " + url, "UriFormatException");
    }
    const auto read = [&](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl.UrlGet(handle.get(), which, &text, flags) != CURLUE_OK || text == nullptr) {
            return std::nullopt;
        }
        std::string value(text);
        curl.Free(text);
        return value;
    };
    const auto part = [&](CURLUPart which, unsigned flags = 0) { return read(which, flags).value_or(""); };
    ParsedUrl parsed{part(CURLUPART_SCHEME), TextUtil::ToLowerAscii(part(CURLUPART_HOST)),
                     part(CURLUPART_PORT, CURLU_DEFAULT_PORT),
                     read(CURLUPART_USER).has_value() || read(CURLUPART_PASSWORD).has_value()};
    if ((parsed.scheme != "http" && parsed.scheme != "https") || parsed.host.empty()) {
        throw Failure("invalid URL: " + url, "UriFormatException");
    }
    if (parsed.host.front() == '[' && parsed.host.back() == ']') {
        parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
    }
    return parsed;
}

// Whether the Location a server sent names user information itself. libcurl resolves a relative
// Location against the hop and keeps the hop's user information in the result, which the server never
// sent: the header is read here against the hop without it. Text that does not resolve counts as
// carrying some.
bool LocationHasUserInfo(const std::string& hopUrl, const std::string& location) {
    const auto& curl = CurlLibrary::Get();
    UrlHandle handle(curl.Url(), curl.UrlCleanup);
    if (!handle || curl.UrlSet(handle.get(), CURLUPART_URL, hopUrl.c_str(), 0) != CURLUE_OK ||
        curl.UrlSet(handle.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl.UrlSet(handle.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl.UrlSet(handle.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
        return true;
    }
    const auto has = [&](CURLUPart which) {
        char* text = nullptr;
        const bool present = curl.UrlGet(handle.get(), which, &text, 0) == CURLUE_OK && text != nullptr;
        curl.Free(text);
        return present;
    };
    return has(CURLUPART_USER) || has(CURLUPART_PASSWORD);
}

// What one transfer's TLS verification found, shared with OpenSSL's verify callback.
struct TlsCheck {
    const void* sender = nullptr;
    std::string host;
    SslPolicyErrors errors = SslPolicyErrors::None;
    bool decided = false;
    bool accepted = false;
};

int TlsCheckIndex(const TlsLibrary& tls) {
    static const int index = tls.NewDataIndex(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

std::string NameText(const TlsLibrary& tls, const X509_NAME* name) {
    if (name == nullptr) {
        return {};
    }
    char buffer[512];
    tls.NameOneLine(name, buffer, sizeof buffer);
    return buffer;
}

ServerCertificate Describe(const TlsLibrary& tls, X509* certificate) {
    if (certificate == nullptr) {
        return {};
    }
    return {NameText(tls, tls.SubjectName(certificate)), NameText(tls, tls.IssuerName(certificate))};
}

// The chain OpenSSL hands out holds a reference to each of its certificates.
struct ChainRelease {
    const TlsLibrary* tls;
    void operator()(OPENSSL_STACK* chain) const {
        for (int i = 0; i < tls->StackSize(chain); ++i) {
            tls->CertificateFree(static_cast<X509*>(tls->StackValue(chain, i)));
        }
        tls->StackFree(chain);
    }
};

std::vector<ServerCertificate> DescribeChain(const TlsLibrary& tls, X509_STORE_CTX* store) {
    // STACK_OF(X509) is OpenSSL's untyped stack under another name.
    const std::unique_ptr<OPENSSL_STACK, ChainRelease> chain(
        reinterpret_cast<OPENSSL_STACK*>(tls.StoreContextChain(store)), ChainRelease{&tls});
    std::vector<ServerCertificate> described;
    for (int i = 0; chain && i < tls.StackSize(chain.get()); ++i) {
        described.push_back(Describe(tls, static_cast<X509*>(tls.StackValue(chain.get(), i))));
    }
    return described;
}

bool AskCallback(TlsCheck& check, const ServerCertificate& certificate,
                 const std::vector<ServerCertificate>& chain) {
    ServerCertificateValidationCallback callback;
    {
        auto& globals = TheGlobals();
        const std::lock_guard lock(globals.mutex);
        callback = globals.validation;
    }
    if (!callback) {
        return check.errors == SslPolicyErrors::None;
    }
    try {
        return callback(check.sender, certificate, chain, check.errors);
    } catch (...) {
        return false;
    }
}

SslPolicyErrors Classify(int error) {
    switch (error) {
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
        case X509_V_ERR_EMAIL_MISMATCH:
            return SslPolicyErrors::RemoteCertificateNameMismatch;
        default:
            return SslPolicyErrors::RemoteCertificateChainErrors;
    }
}

// Records what OpenSSL found and lets the callback decide once per handshake, at the leaf or at the
// first failure. The answer can only turn an acceptance into a refusal.
int VerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
    // Loaded before the transfer began (PerformOnce), so this cannot throw.
    const auto& tls = TlsLibrary::Get();
    auto* ssl = static_cast<SSL*>(tls.StoreContextGetData(store, tls.SslStoreContextIndex()));
    auto* check = ssl == nullptr
                      ? nullptr
                      : static_cast<TlsCheck*>(tls.ContextGetData(tls.SslContextOf(ssl), TlsCheckIndex(tls)));
    if (check == nullptr) {
        return preverifyOk;
    }
    if (preverifyOk == 0) {
        check->errors = check->errors | Classify(tls.StoreContextError(store));
    }
    if (check->decided) {
        return preverifyOk != 0 && check->accepted ? 1 : 0;
    }
    if (preverifyOk != 0 && tls.StoreContextErrorDepth(store) != 0) {
        return 1;
    }
    const std::vector<ServerCertificate> chain = DescribeChain(tls, store);
    check->decided = true;
    check->accepted = AskCallback(*check, Describe(tls, tls.StoreContextCurrentCertificate(store)), chain);
    return preverifyOk != 0 && check->accepted ? 1 : 0;
}

CURLcode SetUpTlsContext(CURL*, void* sslContext, void* userData) {
    const auto& tls = TlsLibrary::Get();
    auto* context = static_cast<SSL_CTX*>(sslContext);
    auto* check = static_cast<TlsCheck*>(userData);
    check->decided = false;
    check->errors = SslPolicyErrors::None;
    tls.ContextSetData(context, TlsCheckIndex(tls), check);
    // Name checks inside the chain verification, so the callback sees a mismatch as a policy error
    // (libcurl checks the name again after the handshake).
    X509_VERIFY_PARAM* param = tls.ContextVerifyParam(context);
    if (tls.VerifyParamSetIp(param, check->host.c_str()) != 1 &&
        tls.VerifyParamSetHost(param, check->host.c_str(), 0) != 1) {
        return CURLE_SSL_CERTPROBLEM;
    }
    tls.ContextSetVerify(context, SSL_VERIFY_PEER, VerifyCallback);
    return CURLE_OK;
}

bool SameOrigin(const ParsedUrl& a, const ParsedUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool IsFollowableRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string OriginText(const ParsedUrl& url) {
    return url.scheme + "://" + url.host + ":" + url.port;
}

// Throws when the policy does not follow a redirect from `from` (a hop of a chain that began at
// `origin`) to `next`; a hop that still carries a body is `withBody`. A SameOrigin chain never leaves
// its origin, so the origin check alone keeps it on https.
void CheckRedirect(RedirectPolicy policy, const ParsedUrl& origin, const ParsedUrl& from,
                   const ParsedUrl& next, bool withBody) {
    // libcurl would make the hop's user information an Authorization header, to whatever host follows
    // the "@"; a server has no business sending it (RFC 9110 treats it as an error).
    if (next.userInfo) {
        throw Failure("the server redirected to " + OriginText(next) +
                      " with user information; the redirect was not followed");
    }
    if (policy == RedirectPolicy::Browser && from.scheme == "https" && next.scheme != "https") {
        throw Failure("the server redirected from https to " + OriginText(next) +
                      "; the redirect was not followed");
    }
    if (SameOrigin(origin, next)) {
        return;
    }
    if (policy != RedirectPolicy::Browser || next.scheme != "https" || withBody) {
        throw Failure("the server redirected to another origin (" + OriginText(next) +
                      "); the redirect was not followed");
    }
}

void EraseHeader(HttpHeaders& headers, const char* name) {
    std::erase_if(headers, [&](const auto& header) { return strcasecmp(header.first.c_str(), name) == 0; });
}

// What must not travel to another origin than the first request's.
void EraseCredentials(HttpHeaders& headers) {
    EraseHeader(headers, "Authorization");
    EraseHeader(headers, "Proxy-Authorization");
    EraseHeader(headers, "Cookie");
}

struct Transfer {
    const HttpRequest& request;
    const std::atomic<bool>& cancelled;
    // A redirect that will be followed has a body nobody wants (not even a download's sink).
    bool skipRedirectBodies = false;
    long status = 0;
    HttpResponse response;
};

size_t OnBody(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    const std::string_view chunk(data, size * count);
    if (transfer.skipRedirectBodies && IsFollowableRedirect(transfer.status)) {
        return chunk.size();
    }
    if (transfer.request.BodySink) {
        transfer.request.BodySink(chunk);
    } else {
        transfer.response.Body.append(chunk);
    }
    return chunk.size();
}

size_t OnHeader(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    auto& headers = transfer.response.Headers;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();  // a new response after an interim reply
        if (const auto space = line.find(' '); space != std::string_view::npos) {
            transfer.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        headers.emplace_back(std::string(line.substr(0, colon)), TextUtil::Trim(line.substr(colon + 1)));
    }
    return size * count;
}

// A transfer also ends when its worker's pool is stopping: the process is going.
bool Stopped(const std::atomic<bool>& cancelled) {
    return cancelled.load() || WorkerStop::Requested();
}

int OnProgress(void* userData, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(userData);
    if (Stopped(transfer.cancelled)) {
        return 1;
    }
    if (transfer.request.Progress && !transfer.request.Progress(received, expected)) {
        return 1;
    }
    return 0;
}

bool IsTlsFailure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR ||
           code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_CERTPROBLEM;
}

}  // namespace

struct HttpClient::State {
    mutable std::mutex mutex;
    std::string caFile;
    HttpHeaders headers;
    std::chrono::milliseconds timeout{DefaultTimeout()};
    std::chrono::seconds stallLimit{0};
    RedirectPolicy redirects = RedirectPolicy::None;
    std::atomic<bool> cancelled = false;
    Event<const UploadCompletedArgs&> uploadCompleted;

    static std::chrono::milliseconds DefaultTimeout() {
        auto& globals = TheGlobals();
        const std::lock_guard lock(globals.mutex);
        return globals.defaultTimeout;
    }

    HttpResponse Perform(const HttpRequest& request) const;
    // One request and its reply; a redirect's target, if any, goes to redirectUrl. A hop that has left
    // the first request's origin gets none of the client's credentials.
    HttpResponse PerformOnce(const HttpRequest& request, bool followingRedirects, bool leftOrigin,
                             std::string& redirectUrl) const;
};

std::optional<std::string> HttpResponse::Header(const std::string& name) const {
    const auto it = std::find_if(Headers.begin(), Headers.end(), [&](const auto& header) {
        return strcasecmp(header.first.c_str(), name.c_str()) == 0;
    });
    return it == Headers.end() ? std::nullopt : std::optional<std::string>(it->second);
}

HttpClient::HttpClient() : state_(std::make_shared<State>()) {}

void HttpClient::SetServerCertificateValidationCallback(ServerCertificateValidationCallback callback) {
    auto& globals = TheGlobals();
    const std::lock_guard lock(globals.mutex);
    globals.validation = std::move(callback);
}

void HttpClient::SetDefaultCaFile(std::string path) {
    auto& globals = TheGlobals();
    const std::lock_guard lock(globals.mutex);
    globals.defaultCaFile = std::move(path);
}

void HttpClient::SetCaFile(std::string path) {
    const std::lock_guard lock(state_->mutex);
    state_->caFile = std::move(path);
}

void HttpClient::SetHeader(const std::string& name, const std::string& value) {
    const std::lock_guard lock(state_->mutex);
    auto& headers = state_->headers;
    std::erase_if(headers,
                  [&](const auto& header) { return strcasecmp(header.first.c_str(), name.c_str()) == 0; });
    headers.emplace_back(name, value);
}

void HttpClient::SetTimeout(std::chrono::milliseconds timeout) {
    const std::lock_guard lock(state_->mutex);
    state_->timeout = timeout;
}

void HttpClient::SetDefaultTimeout(std::chrono::milliseconds timeout) {
    auto& globals = TheGlobals();
    const std::lock_guard lock(globals.mutex);
    globals.defaultTimeout = timeout;
}

void HttpClient::SetStallLimit(std::chrono::seconds limit) {
    const std::lock_guard lock(state_->mutex);
    state_->stallLimit = limit;
}

void HttpClient::SetRedirectPolicy(RedirectPolicy policy) {
    const std::lock_guard lock(state_->mutex);
    state_->redirects = policy;
}

HttpResponse HttpClient::State::Perform(const HttpRequest& request) const {
    RedirectPolicy policy{};
    {
        const std::lock_guard lock(mutex);
        policy = redirects;
    }
    const bool follow = policy != RedirectPolicy::None;
    const ParsedUrl origin = ParseUrl(request.Url);
    HttpRequest hop = request;
    bool leftOrigin = false;
    constexpr int kMaxRedirects = 10;
    for (int redirectCount = 0;; ++redirectCount) {
        std::string target;
        HttpResponse response = PerformOnce(hop, follow, leftOrigin, target);
        if (!follow || target.empty() || !IsFollowableRedirect(response.StatusCode)) {
            return response;
        }
        ParsedUrl next = ParseUrl(target);
        next.userInfo = LocationHasUserInfo(hop.Url, response.Header("Location").value_or(target));
        // As browsers do: 303 always, and 301/302 after a POST, continue as a GET without the body.
        if (response.StatusCode == 303 ||
            (hop.Method == "POST" && response.StatusCode != 307 && response.StatusCode != 308)) {
            hop.Method = "GET";
            hop.Body.clear();
        }
        CheckRedirect(policy, origin, ParseUrl(hop.Url), next, !hop.Body.empty());
        if (redirectCount == kMaxRedirects) {
            throw Failure("too many redirects");
        }
        if (!SameOrigin(origin, next) && !leftOrigin) {
            leftOrigin = true;
            EraseCredentials(hop.Headers);
        }
        hop.Url = std::move(target);
        if (request.CookiesForRedirect) {
            EraseHeader(hop.Headers, "Cookie");
            if (const std::string cookies = request.CookiesForRedirect(hop.Url); !cookies.empty()) {
                hop.Headers.emplace_back("Cookie", cookies);
            }
        }
    }
}

HttpResponse HttpClient::State::PerformOnce(const HttpRequest& request, bool followingRedirects,
                                            bool leftOrigin, std::string& redirectUrl) const {
    const ParsedUrl url = ParseUrl(request.Url);
    std::string caFileToUse;
    HttpHeaders headerValues;
    std::chrono::milliseconds timeoutToUse{};
    std::chrono::seconds stallLimitToUse{};
    {
        const std::lock_guard lock(mutex);
        caFileToUse = caFile;
        headerValues = headers;
        timeoutToUse = timeout;
        stallLimitToUse = stallLimit;
    }
    if (leftOrigin) {
        EraseCredentials(headerValues);
    }
    if (caFileToUse.empty()) {
        auto& globals = TheGlobals();
        const std::lock_guard lock(globals.mutex);
        caFileToUse = globals.defaultCaFile;
    }
    for (const auto& header : request.Headers) {
        std::erase_if(headerValues, [&](const auto& existing) {
            return strcasecmp(existing.first.c_str(), header.first.c_str()) == 0;
        });
        headerValues.push_back(header);
    }

    TlsCheck check{this, url.host};
    Transfer transfer{request, cancelled, followingRedirects, 0, {}};
    const auto& curl = CurlLibrary::Get();
    HeaderList headerList(nullptr, curl.SlistFreeAll);
    std::vector<std::string> lines;
    for (const auto& [name, value] : headerValues) {
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    // No 100-continue round trip before a body.
    lines.emplace_back("Expect:");
    for (const auto& line : lines) {
        curl_slist* appended = curl.SlistAppend(headerList.get(), line.c_str());
        if (appended == nullptr) {
            throw Failure("cannot build the request headers");
        }
        headerList.release();
        headerList.reset(appended);
    }

    EasyHandle easy(curl.EasyInit(), curl.EasyCleanup);
    if (!easy) {
        throw Failure("cannot create an HTTP transfer");
    }
    CURL* handle = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    curl.EasySetopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl.EasySetopt(handle, CURLOPT_URL, request.Url.c_str());
    curl.EasySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed (or not) by Perform, which checks each target's origin first.
    curl.EasySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.EasySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.EasySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    curl.EasySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutToUse.count()));
    if (stallLimitToUse.count() > 0) {
        // Less than a byte a second for the whole limit: nothing is moving.
        curl.EasySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.EasySetopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallLimitToUse.count()));
    }
    curl.EasySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.EasySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFileToUse.empty()) {
        curl.EasySetopt(handle, CURLOPT_CAINFO, caFileToUse.c_str());
    }
    if (url.scheme == "https") {
        // The validation callback is part of every TLS transfer; without it the request does not go.
        // Its library is loaded here, where a failure can throw, not inside libcurl's callbacks.
        TlsLibrary::Get();
        if (curl.EasySetopt(handle, CURLOPT_SSL_CTX_FUNCTION, &SetUpTlsContext) != CURLE_OK ||
            curl.EasySetopt(handle, CURLOPT_SSL_CTX_DATA, &check) != CURLE_OK) {
            throw Failure("this TLS library cannot run the certificate validation callback",
                          "AuthenticationException");
        }
    }
    if (request.Method == "GET") {
        curl.EasySetopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.Method != "POST") {
            curl.EasySetopt(handle, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
        }
        curl.EasySetopt(handle, CURLOPT_POST, 1L);
        curl.EasySetopt(handle, CURLOPT_POSTFIELDS, request.Body.data());
        curl.EasySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    }
    curl.EasySetopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl.EasySetopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
    curl.EasySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl.EasySetopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl.EasySetopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl.EasySetopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl.EasySetopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl.EasySetopt(handle, CURLOPT_NOPROGRESS, 0L);

    if (Stopped(cancelled)) {
        throw Failure("the request was cancelled", "OperationCanceledException");
    }
    const CURLcode code = curl.EasyPerform(handle);
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        throw Failure("the request was cancelled", "OperationCanceledException");
    }
    if (code != CURLE_OK) {
        const std::string detail = errorText[0] != '\0' ? errorText : curl.EasyStrerror(code);
        if (IsTlsFailure(code) || (check.decided && !check.accepted)) {
            if (!check.decided && url.scheme == "https") {
                // The handshake ended before any certificate could be checked.
                check.errors = SslPolicyErrors::RemoteCertificateNotAvailable;
                AskCallback(check, {}, {});
            }
            throw Failure("the server's certificate was not trusted: " + detail, "AuthenticationException");
        }
        throw Failure(detail);
    }
    long status = 0;
    curl.EasyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.StatusCode = status;
    char* location = nullptr;
    if (curl.EasyGetinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
        redirectUrl = location;
    }
    return std::move(transfer.response);
}

HttpResponse HttpClient::Send(const HttpRequest& request) const {
    return state_->Perform(request);
}

namespace {

void ThrowUnlessSuccess(const HttpResponse& response) {
    if (!response.IsSuccess()) {
        Error error("the server answered with status " + std::to_string(response.StatusCode), "WebException");
        error.AddData("StatusCode", std::to_string(response.StatusCode));
        throw error;
    }
}

}  // namespace

std::string HttpClient::GetString(const std::string& url) const {
    HttpRequest request;
    request.Url = url;
    HttpResponse response = Send(request);
    ThrowUnlessSuccess(response);
    return std::move(response.Body);
}

std::string HttpClient::UploadString(const std::string& url, const std::string& method,
                                     const std::string& body) const {
    HttpRequest request;
    request.Method = method;
    request.Url = url;
    request.Body = body;
    HttpResponse response = Send(request);
    ThrowUnlessSuccess(response);
    return std::move(response.Body);
}

Task<HttpResponse> HttpClient::SendAsync(HttpRequest request) const {
    return RunOnWorkerAsync(
        [state = state_, request = std::move(request)] { return state->Perform(request); });
}

Task<std::string> HttpClient::GetStringAsync(const std::string& url) const {
    return RunOnWorkerAsync([client = *this, url] { return client.GetString(url); });
}

namespace {

// Owns only shared state, so the client object may go away while the upload runs.
Task<UploadCompletedArgs> RunUpload(Task<std::string> upload, std::shared_ptr<const void> keepAlive,
                                    Event<const UploadCompletedArgs&>& completed,
                                    const std::atomic<bool>& cancelled) {
    UploadCompletedArgs args;
    try {
        args.Result = co_await upload;
    } catch (...) {
        args.Cancelled = cancelled.load();
        if (!args.Cancelled) {
            args.Failure = Error::FromCurrent();
            args.Cancelled = args.Failure->TypeName() == "OperationCanceledException";
        }
        if (args.Cancelled) {
            args.Failure.reset();
        }
    }
    completed.Raise(args);
    keepAlive.reset();
    co_return args;
}

}  // namespace

Task<UploadCompletedArgs> HttpClient::UploadStringAsync(const std::string& url, const std::string& method,
                                                        const std::string& body) const {
    auto upload = RunOnWorkerAsync(
        [client = *this, url, method, body] { return client.UploadString(url, method, body); });
    return RunUpload(std::move(upload), state_, state_->uploadCompleted, state_->cancelled);
}

Event<const UploadCompletedArgs&>& HttpClient::UploadCompleted() const {
    return state_->uploadCompleted;
}

void HttpClient::CancelAsync() const {
    state_->cancelled = true;
}

}  // namespace Platform
