#include "tools/local-portal/LocalPortal.h"

#include <sys/socket.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "platform/foundation/BoundedJson.h"

#include "tools/local-portal/PortalAppPage.h"
#include "tools/local-portal/PortalDocuments.h"
#include "tools/local-portal/PortalExchange.h"
#include "tools/local-portal/PortalScanPages.h"
#include "tools/local-portal/PortalSecondaryPages.h"

namespace Tessrin::Tools {
namespace {

// A body from outside is read with the app's own bound on nesting: the logs copy and print it, once
// per level.
std::optional<nlohmann::json> ReadBody(const std::string& body) {
    try {
        return Platform::BoundedJson::Parse(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string OriginOf(const std::string& url) {
    const auto hostStart = url.find("://");
    if (hostStart == std::string::npos) {
        return "";
    }
    return url.substr(0, url.find('/', hostStart + 3));
}

std::string Dump(const nlohmann::json& json) {
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Json(httplib::Response& response, int status, const nlohmann::json& json) {
    response.status = status;
    response.set_content(Dump(json), "application/json");
}

PortalPages::Query QueryOf(const httplib::Request& request) {
    PortalPages::Query query;
    for (const auto& [name, value] : request.params) {
        query.emplace(name, value);  // the first value of a repeated name wins
    }
    return query;
}

// A log for tests: GET reads it, DELETE empties it.
template <typename Log>
void ServeLog(const httplib::Request& request, httplib::Response& response, Log& log) {
    if (request.method == "DELETE") {
        log.Clear();
        response.status = 204;
    } else {
        Json(response, 200, log.ToJson());
    }
}

// The query key of the conversion's format whose value the app fills with the source URL ("{0}").
std::string ConversionSourceKey(const std::string& format) {
    const auto placeholder = format.find("={0}");
    if (placeholder == std::string::npos) {
        return "source";
    }
    const auto keyStart = format.find_last_of("?&", placeholder);
    return keyStart == std::string::npos ? "source" : format.substr(keyStart + 1, placeholder - keyStart - 1);
}

}  // namespace

int LocalPortal::PortOf(const std::string& url) {
    const std::string origin = OriginOf(url);
    const auto colon = origin.rfind(':');
    if (colon == std::string::npos || colon < origin.find("://") + 3) {
        return origin.starts_with("https") ? 443 : 80;
    }
    return std::stoi(origin.substr(colon + 1));
}

std::string LocalPortal::WithPort(const std::string& url, int port) {
    const std::string origin = OriginOf(url);
    const std::string scheme = origin.substr(0, origin.find("://"));
    return scheme + "://" + kHost + ":" + std::to_string(port) + url.substr(origin.size());
}

LocalPortal::LocalPortal(PortalTexts texts, const std::string& configuredBaseUrl, int port,
                         std::size_t keepRequests)
    : texts_(std::move(texts)),
      configuredBaseUrl_(configuredBaseUrl),
      port_(port < 0 ? PortOf(configuredBaseUrl) : port),
      recorder_(keepRequests) {}

bool LocalPortal::Bind() {
    // The library's default also shares the port with any other listener (SO_REUSEPORT): a second
    // portal would start beside the first and take part of its requests. Reusing the address only
    // lets a restart bind while the last run's connections close.
    server_.set_socket_options([](int socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    if (port_ == 0) {
        port_ = server_.bind_to_any_port(kHost);
        if (port_ <= 0) {
            return false;
        }
    } else if (!server_.bind_to_port(kHost, port_)) {
        return false;
    }
    baseUrl_ = WithPort(configuredBaseUrl_, port_);
    links_ = std::make_unique<PortalLinks>(texts_, baseUrl_);
    pages_ = std::make_unique<PortalPages>(texts_, *links_);
    Route();
    return true;
}

bool LocalPortal::Run() {
    return server_.listen_after_bind();
}

void LocalPortal::Stop() {
    server_.stop();
}

nlohmann::json LocalPortal::TextOverridesForPort() const {
    const std::string configuredOrigin = OriginOf(configuredBaseUrl_);
    const std::string origin = OriginOf(baseUrl_);
    auto overrides = nlohmann::json::object();
    for (const auto& [name, value] : texts_.All()) {
        if (origin != configuredOrigin &&
            (value == configuredOrigin || value.starts_with(configuredOrigin + "/"))) {
            overrides[name] = origin + value.substr(configuredOrigin.size());
        }
    }
    return overrides;
}

void LocalPortal::Route() {
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    };
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Put(".*", serve);
    server_.Delete(".*", serve);
    server_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        Print(request, response);
    });
}

void LocalPortal::Print(const httplib::Request& request, const httplib::Response& response) const {
    // Bodies are not printed: the token request carries a secret of the deployment.
    const std::string line = "[portal] " + request.method + " " + request.path + " -> " +
                             std::to_string(response.status) + " (" + std::to_string(request.body.size()) +
                             " bytes in, " + std::to_string(response.body.size()) + " out)\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void LocalPortal::Record(const httplib::Request& request) {
    const auto query = request.target.find('?');
    recorder_.Record(
        {0, request.method, request.path, query == std::string::npos ? "" : request.target.substr(query + 1),
         request.get_header_value("Content-Type"), request.get_header_value("Authorization"), request.body});
}

std::string LocalPortal::PathOfText(const std::string& name) const {
    const auto value = texts_.Find(name);
    if (!value || value->empty()) {
        return "";
    }
    if (value->starts_with(OriginOf(configuredBaseUrl_) + "/")) {
        return links_->PathOf(WithPort(*value, port_));
    }
    if (value->find("://") != std::string::npos) {
        return "";  // another environment's back end
    }
    return PortalLinks::PathUnder(links_->BasePath(), *value);
}

bool LocalPortal::Authorised(const httplib::Request& request) const {
    const std::string header =
        texts_.Has("LocationAuthHeaderName") ? texts_.Get("LocationAuthHeaderName") : "Authorization";
    const std::string expected = texts_.Get("AuthorizationPrefix") + kIssuedToken;
    return request.get_header_value("Authorization") == expected ||
           request.get_header_value(header) == expected;
}

bool LocalPortal::ServeBackEnd(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    const std::string tokenKey = texts_.Has("TokenJsonKey") ? texts_.Get("TokenJsonKey") : "access_token";
    if (path == PathOfText("TokenPath") || path == PathOfText("LocationTokenUrl1")) {
        auto reply =
            nlohmann::json{{"access_token", kIssuedToken}, {"token_type", "Bearer"}, {"expires_in", 3600}};
        reply[tokenKey] = kIssuedToken;
        Json(response, 200, reply);
        return true;
    }
    if (path == PathOfText("RegistrationPath") || path == PathOfText("PairPath")) {
        if (!Authorised(request)) {
            Json(response, 401, {{"error", "missing or wrong token"}});
        } else if (const auto body = ReadBody(request.body); !body) {
            Json(response, 400, {{"error", "the body is not JSON or is nested too deep"}});
        } else {
            const auto kind = path == PathOfText("RegistrationPath") ? RegistrationLog::Kind::Registration
                                                                     : RegistrationLog::Kind::Pair;
            registrations_.Add(kind, *body);
            std::puts(RegistrationLog::Describe(kind, *body).c_str());
            std::fflush(stdout);
            Json(response, 200, {{"status", "registered"}, {"path", path}});
        }
        return true;
    }
    if (path == PathOfText("LocationUploadUrl1")) {
        if (!Authorised(request)) {
            Json(response, 401, {{"error", "missing or wrong token"}});
        } else if (const auto body = ReadBody(request.body); !body) {
            Json(response, 400, {{"error", "the body is not JSON or is nested too deep"}});
        } else {
            locations_.Add(*body);
            Json(response, 200, {{"status", "stored"}});
        }
        return true;
    }
    if (path == PathOfText("ConvertUrlFormat") && request.method == "GET") {
        ServeConversion(request, response);
        return true;
    }
    if (path == links_->BasePath() + "api/echo") {
        response.set_content(request.body, "text/plain; charset=utf-8");
        return true;
    }
    if (path == links_->BasePath() + "api/text") {
        response.set_content("Tessrin local portal text\n", "text/plain; charset=utf-8");
        return true;
    }
    return false;
}

void LocalPortal::ServeConversion(const httplib::Request& request, httplib::Response& response) const {
    const std::string source = request.get_param_value(ConversionSourceKey(texts_.Get("ConvertUrlFormat")));
    if (source.empty()) {
        response.status = 400;
        response.set_content("The conversion names no source document.\n", "text/plain; charset=utf-8");
        return;
    }
    response.set_content(PortalDocuments::Converted(source), "application/pdf");
}

bool LocalPortal::ServeAppPages(const httplib::Request& request, httplib::Response& response) {
    const PortalAppPage page(links_->BasePath(), links_->BaseUrl());
    if (request.path == page.PagePath()) {
        response.set_content(page.Html(), "text/html; charset=utf-8");
        return true;
    }
    if (const auto payload = page.Payload(request.path)) {
        response.set_content(*payload, "application/json");
        response.set_header("Content-Disposition", "attachment");
        return true;
    }
    return false;
}

void LocalPortal::Serve(const httplib::Request& request, httplib::Response& response) {
    if (request.path == kRecordedPath) {
        ServeLog(request, response, recorder_);
        return;
    }
    if (request.path == kRegistrationsPath) {
        ServeLog(request, response, registrations_);
        return;
    }
    if (request.path == kLocationsPath) {
        ServeLog(request, response, locations_);
        return;
    }
    Record(request);
    if (request.path == PortalExchange::kReceivedPath) {
        response.status = 204;  // kept by the recorder
        return;
    }
    if (ServeBackEnd(request, response)) {
        return;
    }
    if (ServeAppPages(request, response)) {
        return;
    }
    if (PortalSecondaryPages(links_->BasePath()).Serve(request, response)) {
        return;
    }
    if (PortalScanPages(texts_, links_->BasePath()).Serve(request, response)) {
        return;
    }

    const std::string& basePath = links_->BasePath();
    if (request.method == "GET" && (request.path == "/" || request.path + "/" == basePath)) {
        response.set_redirect(home_.empty() ? links_->StartPageUrl() : links_->Origin() + home_);
        return;
    }
    if (!request.path.starts_with(basePath)) {
        response.status = 404;
        response.set_content("Not a page of the local portal: " + request.path + "\n",
                             "text/plain; charset=utf-8");
        return;
    }
    if (request.method == "POST") {
        response.set_content(pages_->FormReceived(request.path, request.body), "text/html; charset=utf-8");
        return;
    }
    const std::string extension = links_->DownloadExtensionOf(links_->Origin() + request.target);
    if (!extension.empty()) {
        const std::string name = request.path.substr(request.path.find_last_of('/') + 1);
        response.set_content(PortalDocuments::ForExtension(extension, name),
                             PortalDocuments::ContentType(extension));
        return;
    }
    const bool startPage = request.path == basePath || request.path == links_->StartPagePath();
    const auto query = QueryOf(request);
    response.set_content(
        PortalExchange::Inject(startPage ? pages_->StartPage(query) : pages_->Page(request.path, query),
                               texts_.Get("PageCallbackUrlPrefix"), texts_.Get("SystemLinkText1")),
        "text/html; charset=utf-8");
}

}  // namespace Tessrin::Tools
