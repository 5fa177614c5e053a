// The Unicode lower case of user text on any stored bytes: it never fails, valid UTF-8 stays valid,
// and bytes that are not UTF-8 come back with only their ASCII letters lowered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/TextUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace Platform::TextUtil;
    const std::string lower = ToLowerText(text);
    if (IsValidUtf8(text) != IsValidUtf8(lower)) {
        std::abort();
    }
    if (!IsValidUtf8(text) && lower != ToLowerAscii(text)) {
        std::abort();
    }
    return 0;
}
