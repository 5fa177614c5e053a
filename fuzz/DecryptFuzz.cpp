// Decrypt on any stored or received text: it gives back a text and never fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/CryptoHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)Tessrin::IOS::CryptoHelper::Decrypt(text, "fuzz password");
    return 0;
}
