#pragma once

#include <string>

namespace Platform {

// The platform's parser for absolute URIs: hierarchical ones ("scheme://host/path?query#fragment") go
// through GLib's URI parser, which the toolkit has loaded anyway (libcurl's would load the network
// libraries at start); opaque ones ("tel:123", "mailto:a@b.example") keep their text after the scheme
// as the path and have no host. Relative or malformed text is rejected.
class Uri {
public:
    // Throws Error when the text is not an absolute URI.
    explicit Uri(const std::string& text);

    const std::string& OriginalString() const { return original_; }
    const std::string& Scheme() const { return scheme_; }
    // Empty for opaque URIs and file URIs without a host.
    const std::string& Host() const { return host_; }
    // The port, or the scheme's default when the URI names none ("0" for file URIs); empty for opaque
    // URIs and schemes without a default.
    const std::string& Port() const { return port_; }
    // The absolute path, without query and fragment, still percent-encoded.
    const std::string& AbsolutePath() const { return path_; }
    // Without the "?"; empty when there is none.
    const std::string& Query() const { return query_; }
    const std::string& Fragment() const { return fragment_; }
    // The path, then "?" and the query when there is one.
    std::string PathAndQuery() const;
    // The path with its percent-encoding undone, as a file system names it ("/a b.pdf" for "/a%20b.pdf").
    // Throws Error when it would hold a NUL.
    std::string DecodedPath() const;

private:
    void ParseHierarchical(const std::string& text, std::size_t colon);
    void ParseOpaque(const std::string& text, std::size_t colon);

    std::string original_;
    std::string scheme_;
    std::string host_;
    std::string port_;
    std::string path_;
    std::string query_;
    std::string fragment_;
};

}  // namespace Platform
