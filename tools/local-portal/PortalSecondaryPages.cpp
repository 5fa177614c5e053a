#include "tools/local-portal/PortalSecondaryPages.h"

#include <chrono>
#include <thread>

#include "platform/foundation/Base64.h"
#include "tools/local-portal/PortalDocuments.h"
#include "tools/local-portal/PortalPages.h"

namespace Tessrin::Tools {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

std::string Html(const std::string& title, const std::string& body, const std::string& attributes = "") {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + PortalPages::EscapeHtml(title) +
           "</title></head><body" + attributes + "><h1>" + PortalPages::EscapeHtml(title) + "</h1>" + body +
           "</body></html>";
}

std::string Link(const std::string& href, const std::string& text) {
    return "<p><a href=\"" + PortalPages::EscapeHtml(href) + "\">" + PortalPages::EscapeHtml(text) +
           "</a></p>";
}

bool HasSession(const httplib::Request& request) {
    const std::string cookies = request.get_header_value("Cookie");
    return cookies.find(std::string(PortalSecondaryPages::kSessionCookie) + "=" +
                        PortalSecondaryPages::kSessionValue) != std::string::npos;
}

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

std::string PortalSecondaryPages::DataUrlDocument(const std::string& line) {
    return "data:application/pdf;base64," + Platform::Base64::Encode(PortalDocuments::Pdf({line}));
}

std::string PortalSecondaryPages::Index() const {
    return Html(
        "Secondary browser and documents",
        Link(basePath_ + "session/start", "Start a portal session (sets the session cookie)") +
            Link(basePath_ + "sso/start?next=portal", "Redirect mode: sign-in chain") +
            Link(basePath_ + "documents/list", "Document mode: document list") +
            Link(basePath_ + "news", "Plain mode: news") +
            Link(basePath_ + "documents/secure/statement.pdf", "Document that needs the session cookie") +
            Link(basePath_ + "documents/slow/large-report.pdf", "Slow document (progress)") +
            Link(basePath_ + "documents/fail/broken.pdf", "Failing document") +
            Link(DataUrlDocument("Tessrin data URL document"), "Data URL document") +
            PortalPages::BackLink(basePath_));
}

bool PortalSecondaryPages::Serve(const httplib::Request& request, httplib::Response& response) const {
    if (!request.path.starts_with(basePath_) || request.method != "GET") {
        return false;
    }
    const std::string path = request.path.substr(basePath_.size());
    if (path == "secondary") {
        response.set_content(Index(), kHtml);
    } else if (path == "session/start") {
        response.set_header("Set-Cookie",
                            std::string(kSessionCookie) + "=" + kSessionValue + "; Path=/; HttpOnly");
        response.set_content(Html("Session started", Link(basePath_ + "secondary", "Back")), kHtml);
    } else if (path == "sso/start") {
        response.set_content(Html("Signing in", "<p>Sign-in chain started.</p>"), kHtml);
    } else if (path == "redirect-done" || path == "sso/done") {
        response.set_content(Html("Signed in", "<p>The sign-in chain is complete.</p>"), kHtml);
    } else if (path == "handover") {
        const std::string value = request.has_param("value") ? request.get_param_value("value") : "";
        response.set_content(Html("Hand-over", "<p id=\"value\">" + PortalPages::EscapeHtml(value) + "</p>"),
                             kHtml);
    } else if (path == "news") {
        response.set_content(Html("News", "<p>Nothing new in the local portal.</p>"), kHtml);
    } else if (path == "documents/list") {
        response.set_content(Html("Documents",
                                  Link(basePath_ + "documents/view/1", "Statement (PDF)") +
                                      Link(basePath_ + "documents/typed/2", "Sheet (typed by the page)") +
                                      Link(basePath_ + "documents/pdf/3", "Always a PDF") +
                                      Link(basePath_ + "session/manage", "Account (opens in the system)"),
                                  " data-document-type=\"excel\""),
                             kHtml);
    } else if (path.starts_with("documents/view/") || path.starts_with("documents/pdf/") ||
               path.starts_with("documents/file/")) {
        response.set_content(PortalDocuments::Pdf({"Tessrin document " + NameOf(path)}), "application/pdf");
    } else if (path.starts_with("documents/typed/")) {
        response.set_content(PortalDocuments::ForExtension(".xlsx", NameOf(path)),
                             PortalDocuments::ContentType(".xlsx"));
    } else if (path.starts_with("documents/secure/")) {
        if (!HasSession(request)) {
            response.status = 403;
            response.set_content("The portal session cookie is missing.\n", "text/plain; charset=utf-8");
        } else {
            response.set_content(PortalDocuments::Pdf({"Tessrin secure statement"}), "application/pdf");
        }
    } else if (path.starts_with("documents/slow/")) {
        const std::string pdf = PortalDocuments::Pdf({"Tessrin large report"});
        response.set_content_provider(kSlowDocumentBytes, "application/pdf",
                                      [pdf](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          // The PDF first, then padding after its end marker; a little at a
                                          // time.
                                          std::string chunk(std::min<std::size_t>(length, 100'000), '\n');
                                          for (std::size_t i = 0; i < chunk.size() && offset + i < pdf.size();
                                               ++i) {
                                              chunk[i] = pdf[offset + i];
                                          }
                                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                          return sink.write(chunk.data(), chunk.size());
                                      });
    } else if (path.starts_with("documents/fail/")) {
        response.status = 500;
        response.set_content("The document could not be made.\n", "text/plain; charset=utf-8");
    } else {
        return false;
    }
    return true;
}

}  // namespace Tessrin::Tools
