// The URI parser on any text: an accepted URI has a scheme and parts that agree with each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"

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
    } catch (const Platform::Error&) {
        // Relative or malformed text is refused.
    }
    return 0;
}
