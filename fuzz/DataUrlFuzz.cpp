// The document viewer's data-URL decoding on any text: the bytes, or a clear error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "web/MediaCredentialViewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)Tessrin::IOS::Views::MediaCredentialViewer::DataUrlBytes(text);
    } catch (const Platform::Error&) {
        // An undecodable payload is refused.
    }
    return 0;
}
