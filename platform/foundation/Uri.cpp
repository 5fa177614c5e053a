#include "platform/foundation/Uri.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/net/CurlLibrary.h"

namespace Platform {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { CurlLibrary::Get().UrlCleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlTextDeleter {
    void operator()(char* text) const { CurlLibrary::Get().Free(text); }
};

// An absent part (no query, no host) reads as the empty text.
std::string GetPart(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
    char* raw = nullptr;
    if (CurlLibrary::Get().UrlGet(handle, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    const std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(owned.get());
}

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

}  // namespace

Uri::Uri(const std::string& text) : original_(text) {
    // libcurl reads a C string: a NUL would cut the text short ("a.pdf\0.html" read as "a.pdf").
    const auto colon = text.find(':');
    if (HasControl(text) || colon == std::string::npos ||
        !IsScheme(std::string_view(text).substr(0, colon))) {
        throw NotAbsolute(text);
    }
    // A path right after the scheme ("http://", "file:/") makes it hierarchical.
    if (colon + 1 < text.size() && text[colon + 1] == '/') {
        ParseHierarchical(text);
    } else {
        ParseOpaque(text, colon);
    }
}

void Uri::ParseHierarchical(const std::string& text) {
    const auto& curl = CurlLibrary::Get();
    const UrlHandle handle(curl.Url());
    if (!handle) {
        throw Error("out of memory while parsing a URI");
    }
    const auto rc = curl.UrlSet(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) {
        throw NotAbsolute(text);
    }
    scheme_ = GetPart(handle.get(), CURLUPART_SCHEME);
    host_ = GetPart(handle.get(), CURLUPART_HOST);
    port_ = GetPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    path_ = GetPart(handle.get(), CURLUPART_PATH);
    query_ = GetPart(handle.get(), CURLUPART_QUERY);
    fragment_ = GetPart(handle.get(), CURLUPART_FRAGMENT);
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

// Parsed again: only a few callers need it, and every other parse stays one pass.
std::string Uri::DecodedPath() const {
    if (original_.size() <= scheme_.size() + 1 || original_[scheme_.size() + 1] != '/') {
        return path_;
    }
    const auto& curl = CurlLibrary::Get();
    const UrlHandle handle(curl.Url());
    char* raw = nullptr;
    if (!handle ||
        curl.UrlSet(handle.get(), CURLUPART_URL, original_.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl.UrlGet(handle.get(), CURLUPART_PATH, &raw, CURLU_URLDECODE) != CURLUE_OK || raw == nullptr) {
        throw Error("the path does not decode to a file name", "UriFormatException");
    }
    const std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(owned.get());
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
