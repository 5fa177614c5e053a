// Decrypt on any stored or received text: it gives back a text and never fails; a text that decrypts
// has the stored form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/CryptoHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using Tessrin::IOS::CryptoHelper;
    (void)CryptoHelper::Decrypt(text, "fuzz password");
    if (CryptoHelper::TryDecrypt(text, "fuzz password") && !CryptoHelper::HasStoredForm(text)) {
        std::abort();
    }
    return 0;
}
