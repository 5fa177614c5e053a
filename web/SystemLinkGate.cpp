#include "web/SystemLinkGate.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/Console.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS {
namespace {

namespace fs = std::filesystem;
using Platform::TextUtil::ToLowerAscii;

constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
// Parameters some mail programs read as files to attach to the message the link writes.
constexpr std::array<std::string_view, 2> kAttachmentNames{"attach", "attachment"};

std::optional<Platform::Uri> Read(const std::string& url) noexcept {
    try {
        return Platform::Uri(url);
    } catch (...) {
        return std::nullopt;
    }
}

bool IsListed(const std::string& scheme) {
    const std::string lower = ToLowerAscii(scheme);
    return std::find(kSchemes.begin(), kSchemes.end(), lower) != kSchemes.end();
}

// A parameter name as a mail program reads it: decoded, any case; a name that does not decode counts
// as an attachment, since the app cannot tell what the program makes of it.
bool IsAttachmentName(std::string_view name) {
    const auto decoded = Platform::RemovePercentEncoding(name);
    if (!decoded) {
        return true;
    }
    const std::string lower = ToLowerAscii(Platform::TextUtil::Trim(*decoded));
    return std::find(kAttachmentNames.begin(), kAttachmentNames.end(), lower) != kAttachmentNames.end();
}

// Every name of the text after the first "?", whether "&" or a further "?" separates it.
bool AsksForAttachment(const std::string& url) {
    const auto query = url.find('?');
    if (query == std::string::npos) {
        return false;
    }
    std::string parameters = url.substr(query + 1);
    std::replace(parameters.begin(), parameters.end(), '?', '&');
    const auto pairs = Platform::TextUtil::Split(parameters, "&");
    return std::any_of(pairs.begin(), pairs.end(), [](const std::string& pair) {
        return IsAttachmentName(std::string_view(pair).substr(0, pair.find('=')));
    });
}

bool IsMailWithAttachment(const std::string& url, const Platform::Uri& uri) {
    return ToLowerAscii(uri.Scheme()) == "mailto" && AsksForAttachment(url);
}

// The settings page's own text is a scheme alone, not a URL the app reads.
bool Passes(const std::string& url, const std::optional<Platform::Uri>& uri) noexcept {
    try {
        return url == Platform::Application::kOpenSettingsUrlString ||
               (uri && IsListed(uri->Scheme()) && !IsMailWithAttachment(url, *uri));
    } catch (...) {
        return false;
    }
}

std::string Refusal(const std::optional<Platform::Uri>& uri) {
    if (!uri) {
        return "the app cannot read the link";
    }
    if (IsListed(uri->Scheme())) {
        return "the mail link asks to attach a file";
    }
    const std::string origin =
        uri->Host().empty() ? uri->Scheme() + ":" : uri->Scheme() + "://" + uri->Host();
    return "the app does not hand on " + uri->Scheme() + " links (" + origin + ")";
}

using Outcome = SystemLinkGate::Outcome;

// The one call that gives a URL to the system.
Outcome Give(const std::string& url) {
    return Platform::Application::Shared().OpenUrl(url) ? Outcome::Opened : Outcome::Failed;
}

Outcome HandOver(const std::string& url, const std::optional<Platform::Uri>& uri) {
    if (!Passes(url, uri)) {
        Platform::Console::WriteLine(SystemLinkGate::kRefusedPrefix + Refusal(uri));
        return Outcome::Refused;
    }
    return Give(url);
}

// The kinds the app stores as documents: the download extensions and what a conversion makes.
bool IsDocumentKind(const fs::path& file) {
    const std::string extension = ToLowerAscii(file.extension().string());
    const auto& kinds = UrlRules::DownloadExtensions();
    return extension == ToLowerAscii(Texts::ConvertedExtension) ||
           std::any_of(kinds.begin(), kinds.end(),
                       [&extension](const std::string& kind) { return ToLowerAscii(kind) == extension; });
}

bool IsInside(const fs::path& file, const fs::path& folder) {
    const auto [inFolder, inFile] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return inFolder == folder.end() && inFile != file.end();
}

// The path with symbolic links and ".." resolved; nothing when it names no existing file.
std::optional<fs::path> Resolved(const std::string& path) noexcept {
    try {
        std::error_code error;
        fs::path resolved = fs::canonical(path, error);
        return error ? std::nullopt : std::optional<fs::path>(std::move(resolved));
    } catch (...) {
        return std::nullopt;
    }
}

// A file URL's path on this machine (no host or "localhost"), resolved.
std::optional<fs::path> LocalPath(const Platform::Uri& uri) noexcept {
    try {
        const std::string host = ToLowerAscii(uri.Host());
        return host.empty() || host == "localhost" ? Resolved(uri.DecodedPath()) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// The stored file a file URL names, resolved; nothing (with the reason) when it is not one of the app's
// documents.
std::optional<fs::path> StoredDocument(const Platform::Uri& uri, const std::string& folder,
                                       std::string& reason) {
    const auto root = folder.empty() ? std::nullopt : Resolved(folder);
    const auto file = LocalPath(uri);
    std::error_code error;
    if (!root || !file || !IsInside(*file, *root) || !fs::is_regular_file(*file, error)) {
        reason = "the file is not a document the app stored";
        return std::nullopt;
    }
    if (!IsDocumentKind(*file)) {
        reason = "the app opens only the kinds of document it downloads, not " + file->filename().string();
        return std::nullopt;
    }
    return file;
}

}  // namespace

const std::array<std::string_view, 4>& SystemLinkGate::Schemes() {
    return kSchemes;
}

bool SystemLinkGate::Allows(const std::string& url) noexcept {
    return Passes(url, Read(url));
}

bool SystemLinkGate::Open(const std::string& url) {
    return HandOver(url, Read(url)) == Outcome::Opened;
}

SystemLinkGate::Outcome SystemLinkGate::OpenShared(const std::string& item, const std::string& folder) {
    const auto uri = Read(item);
    if (!uri || ToLowerAscii(uri->Scheme()) != "file") {
        return HandOver(item, uri);
    }
    std::string reason;
    const auto file = StoredDocument(*uri, folder, reason);
    if (!file) {
        Platform::Console::WriteLine(kRefusedPrefix + reason);
        return Outcome::Refused;
    }
    return Give(Texts::FileUrlPrefix +
                Platform::AddPercentEncoding(file->string(), Platform::AllowedCharacters::UrlPath()));
}

}  // namespace Tessrin::IOS
