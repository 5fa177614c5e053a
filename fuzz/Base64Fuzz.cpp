// Base64: whatever decodes is canonical, so encoding the bytes again gives the same text; any bytes
// survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/foundation/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Platform::Base64;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto decoded = Base64::Decode(text); decoded && Base64::Encode(*decoded) != text) {
        std::abort();
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (Base64::Decode(Base64::Encode(bytes)) != bytes) {
        std::abort();
    }
    return 0;
}
