// The download flow's name-value parser on any absolute URI.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"
#include "web/QueryStringParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const Platform::Uri uri(text);
        const std::string pathAndQuery = uri.PathAndQuery();
        for (const auto& [name, value] : Tessrin::IOS::QueryStringParser::Parse(uri)) {
            // Every pair comes out of the text it was found in.
            if (pathAndQuery.find(name) == std::string::npos ||
                pathAndQuery.find(value) == std::string::npos) {
                std::abort();
            }
        }
    } catch (const Platform::Error&) {
        // Not an absolute URI.
    }
    return 0;
}
