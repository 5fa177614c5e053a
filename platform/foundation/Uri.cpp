#include "platform/foundation/Uri.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/Error.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextUtil.h"

namespace Platform {
namespace {

// The default ports of the schemes the app's earlier parser (libcurl's) knew, so that origins compare as
// before; ws and wss as RFC 6455 gives them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kDefaultPorts{{
    {"http", "80"},   {"https", "443"}, {"ws", "80"},      {"wss", "443"},    {"ftp", "21"},
    {"ftps", "990"},  {"file", "0"},    {"dict", "2628"},  {"gopher", "70"},  {"gophers", "70"},
    {"imap", "143"},  {"imaps", "993"}, {"ldap", "389"},   {"ldaps", "636"},  {"mqtt", "1883"},
    {"pop3", "110"},  {"pop3s", "995"}, {"rtmp", "1935"},  {"rtmpe", "1935"}, {"rtmps", "443"},
    {"rtmpt", "80"},  {"rtmpte", "80"}, {"rtmpts", "443"}, {"rtsp", "554"},   {"scp", "22"},
    {"sftp", "22"},   {"smb", "445"},   {"smbs", "445"},   {"smtp", "25"},    {"smtps", "465"},
    {"telnet", "23"},
}};

// Longer text is refused, as libcurl did: nothing the app opens comes near it.
constexpr std::size_t kMaxHierarchicalLength = 8'000'000;

// Bytes a host may not hold once decoded (libcurl refused them too): with any of them another parser,
// the browser's, could read another host.
constexpr std::string_view kHostRefused = " /:#?!@{}[]\\$'\"^`*<>=;,+&()%";

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriHandle = std::unique_ptr<GUri, UriDeleter>;

struct GFreeDeleter {
    void operator()(char* text) const { g_free(text); }
};

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ).
bool IsScheme(std::string_view text) {
    if (text.empty() || std::isalpha(static_cast<unsigned char>(text.front())) == 0) {
        return false;
    }
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), IsControl);
}

bool HasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(c) || c == ' '; });
}

Error NotAbsolute(const std::string& text) {
    Error error("not an absolute URI", "UriFormatException");
    error.AddData("length", std::to_string(text.size()));
    return error;
}

std::string DefaultPort(std::string_view scheme) {
    const auto* const found = std::find_if(kDefaultPorts.begin(), kDefaultPorts.end(),
                                           [scheme](const auto& entry) { return entry.first == scheme; });
    return found != kDefaultPorts.end() ? std::string(found->second) : std::string();
}

bool IsHostName(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        return IsControl(c) || kHostRefused.find(c) != std::string_view::npos;
    });
}

bool IsZone(std::string_view zone) {
    return !zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
               c == '~';
    });
}

// An IPv6 literal keeps its brackets and loses its zone ("[fe80::1%25eth0]" names host "[fe80::1]").
// GLib checks the address only up to the zone, so the rest is checked here.
std::optional<std::string> IpLiteral(std::string_view host) {
    const auto percent = host.find('%');
    const std::string address(host.substr(0, percent));
    if (g_hostname_is_ip_address(address.c_str()) == FALSE ||
        (percent != std::string_view::npos && !IsZone(host.substr(percent + 1)))) {
        return std::nullopt;
    }
    return "[" + address + "]";
}

// The schemes a browser parses as web URLs (WHATWG's special schemes): for them a backslash is a slash
// and the slashes after the scheme may be missing, where RFC 3986 and GLib read neither.
bool IsWebScheme(std::string_view scheme) {
    const std::string lower = TextUtil::ToLowerAscii(scheme);
    return lower == "http" || lower == "https" || lower == "ws" || lower == "wss" || lower == "ftp" ||
           lower == "file";
}

// A backslash among the slashes after the scheme or in the authority: a browser ends the authority there
// (to it "http://evil.example\@portal.example/" names host evil.example, to GLib portal.example), so
// the two would disagree about the origin.
bool HasBackslashBeforePath(std::string_view afterColon, bool file) {
    const std::size_t run = std::min(afterColon.find_first_not_of("/\\"), afterColon.size());
    if (afterColon.substr(0, run).find('\\') != std::string_view::npos) {
        return true;
    }
    // A file URL has an authority only between exactly two slashes and its path.
    if (file && run != 2) {
        return false;
    }
    const std::size_t path = std::min(afterColon.find_first_of("/?#", run), afterColon.size());
    return afterColon.substr(run, path - run).find('\\') != std::string_view::npos;
}

// file URLs name a local file: no host, or this one.
bool IsLocalHost(std::string_view host) {
    const std::string lower = TextUtil::ToLowerAscii(host);
    return lower.empty() || lower == "localhost" || lower == "127.0.0.1";
}

// The text as GLib gets it. One to three slashes after the scheme lead to the host ("http:/x" and
// "http:///x" name host x, as browsers read them); file URLs keep theirs. After the authority, "%"
// becomes "%25", so GLib keeps every escape as written, valid or not ("%7e", "%2e%2e", "100%"):
// Unescape undoes it on the parts it returns.
std::string Prepare(const std::string& text, std::size_t colon, bool file) {
    const std::size_t afterColon = colon + 1;
    std::string prepared = text.substr(0, afterColon);
    std::size_t authority = std::string::npos;
    std::size_t rest = afterColon;
    if (file) {
        if (text.compare(afterColon, 2, "//") == 0) {
            authority = afterColon + 2;
        }
    } else {
        const std::size_t slashes =
            std::min(text.find_first_not_of('/', afterColon), text.size()) - afterColon;
        if (slashes > 3) {
            throw NotAbsolute(text);
        }
        prepared.append("//");
        authority = rest = afterColon + slashes;
    }
    const std::size_t path = authority == std::string::npos
                                 ? afterColon
                                 : std::min(text.find_first_of("/?#", authority), text.size());
    prepared.append(text, rest, path - rest);
    std::string tail = text.substr(path);
    TextUtil::ReplaceAll(tail, "%", "%25");
    return prepared + tail;
}

// Every escape left in a part is "%25" for a "%" of the text or one GLib added for a byte it would not
// keep raw (UTF-8): decoding all of them gives the part as written. An escaped NUL is refused.
std::string Unescape(const char* part, const std::string& text) {
    if (part == nullptr) {
        return {};
    }
    const std::unique_ptr<char, GFreeDeleter> decoded(g_uri_unescape_string(part, nullptr));
    if (!decoded) {
        throw NotAbsolute(text);
    }
    return std::string(decoded.get());
}

// The host as the app compares it: decoded, IPv6 literals in brackets; an empty host or one holding a
// byte that would let the browser read another host ("a@b@c", "h\\evil") is refused. GLib returns an
// IPv6 literal's zone decoded and any other host still escaped ("%C3%A9.example").
std::string CheckedHost(const char* host, const std::string& text) {
    if (host != nullptr && std::strchr(host, ':') != nullptr) {
        if (auto literal = IpLiteral(host)) {
            return *std::move(literal);
        }
    } else if (std::string name = Unescape(host, text); IsHostName(name)) {
        return name;
    }
    throw NotAbsolute(text);
}

}  // namespace

Uri::Uri(const std::string& text) : original_(text) {
    // GLib reads a C string: a NUL would cut the text short ("a.pdf\0.html" read as "a.pdf").
    const auto colon = text.find(':');
    if (HasControl(text) || colon == std::string::npos ||
        !IsScheme(std::string_view(text).substr(0, colon))) {
        throw NotAbsolute(text);
    }
    // Read one way by the browser and another here: refused rather than guessed.
    const std::string_view scheme = std::string_view(text).substr(0, colon);
    const bool slashed = colon + 1 < text.size() && text[colon + 1] == '/';
    if (slashed ? HasBackslashBeforePath(std::string_view(text).substr(colon + 1),
                                         TextUtil::ToLowerAscii(scheme) == "file")
                : IsWebScheme(scheme)) {
        throw NotAbsolute(text);
    }
    // A path right after the scheme ("http://", "file:/") makes it hierarchical.
    if (slashed) {
        ParseHierarchical(text, colon);
    } else {
        ParseOpaque(text, colon);
    }
}

void Uri::ParseHierarchical(const std::string& text, std::size_t colon) {
    // A space would be escaped by GLib, and another parser would end the URI there.
    if (text.size() > kMaxHierarchicalLength || text.find(' ') != std::string::npos) {
        throw NotAbsolute(text);
    }
    const bool file = TextUtil::ToLowerAscii(text.substr(0, colon)) == "file";
    const UriHandle uri(g_uri_parse(Prepare(text, colon, file).c_str(),
                                    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS),
                                    nullptr));
    if (!uri) {
        throw NotAbsolute(text);
    }
    scheme_ = g_uri_get_scheme(uri.get());
    const int port = g_uri_get_port(uri.get());
    if (file) {
        if (!IsLocalHost(Unescape(g_uri_get_host(uri.get()), text)) || port != -1 ||
            g_uri_get_userinfo(uri.get()) != nullptr) {
            throw NotAbsolute(text);
        }
    } else {
        host_ = CheckedHost(g_uri_get_host(uri.get()), text);
    }
    port_ = port >= 0 ? std::to_string(port) : DefaultPort(scheme_);
    path_ = Unescape(g_uri_get_path(uri.get()), text);
    query_ = Unescape(g_uri_get_query(uri.get()), text);
    fragment_ = Unescape(g_uri_get_fragment(uri.get()), text);
    if (path_.empty()) {
        path_.push_back('/');
    }
}

void Uri::ParseOpaque(const std::string& text, std::size_t colon) {
    std::string rest = text.substr(colon + 1);
    if (rest.empty() || HasControlOrSpace(rest)) {
        throw NotAbsolute(text);
    }
    scheme_ = TextUtil::ToLowerAscii(text.substr(0, colon));
    if (const auto hash = rest.find('#'); hash != std::string::npos) {
        fragment_ = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (const auto question = rest.find('?'); question != std::string::npos) {
        query_ = rest.substr(question + 1);
        rest.resize(question);
    }
    path_ = std::move(rest);
}

std::string Uri::DecodedPath() const {
    if (original_.size() <= scheme_.size() + 1 || original_[scheme_.size() + 1] != '/') {
        return path_;
    }
    // Refuses an escaped NUL and a "%" that starts no escape.
    auto decoded = RemovePercentEncoding(path_);
    if (!decoded) {
        throw Error("the path does not decode to a file name", "UriFormatException");
    }
    return *std::move(decoded);
}

std::string Uri::PathAndQuery() const {
    std::string text = path_;
    if (!query_.empty()) {
        text.push_back('?');
        text.append(query_);
    }
    return text;
}

}  // namespace Platform
