// The URI parser on any text: an accepted URI has a scheme and parts that agree with each other, and a
// hierarchical one written back from its parts reads the same (so no part hides another's text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"

namespace {

// file URLs have no port to write; the others write theirs even when it is the default.
std::string WrittenBack(const Platform::Uri& uri) {
    std::string text = uri.Scheme() + "://" + uri.Host();
    if (!uri.Port().empty() && uri.Scheme() != "file") {
        text += ":" + uri.Port();
    }
    text += uri.PathAndQuery();
    if (!uri.Fragment().empty()) {
        text += "#" + uri.Fragment();
    }
    return text;
}

void CheckHierarchical(const Platform::Uri& uri) {
    if (uri.Scheme() != "file" && uri.Host().empty()) {
        std::abort();
    }
    const Platform::Uri again(WrittenBack(uri));
    if (again.Scheme() != uri.Scheme() || again.Host() != uri.Host() || again.Port() != uri.Port() ||
        again.AbsolutePath() != uri.AbsolutePath() || again.Query() != uri.Query() ||
        again.Fragment() != uri.Fragment()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const Platform::Uri uri(text);
        if (uri.Scheme().empty() || uri.OriginalString() != text) {
            std::abort();
        }
        const std::string pathAndQuery = uri.PathAndQuery();
        if (pathAndQuery.compare(0, uri.AbsolutePath().size(), uri.AbsolutePath()) != 0) {
            std::abort();
        }
        if (uri.AbsolutePath().starts_with('/')) {
            CheckHierarchical(uri);
        }
        try {
            static_cast<void>(uri.DecodedPath());
        } catch (const Platform::Error&) {
            // A path that names no file.
        }
    } catch (const Platform::Error&) {
        // Relative or malformed text is refused.
    }
    return 0;
}
