// Property lists, XML or binary: any bytes give JSON or an error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)Platform::PropertyList::Parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Platform::Error&) {
        // Not a property list.
    }
    return 0;
}
