// The settings file that holds the secrets (TESSRIN_SETTINGS): any content gives a text or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzFile.h"
#include "services/AppSecrets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::FuzzFile file("settings.json");
    static const bool pointed = ::setenv("TESSRIN_SETTINGS", file.Path().c_str(), 1) == 0;
    if (!pointed) {
        std::abort();
    }
    file.Write(data, size);
    (void)Tessrin::IOS::AppSecrets::Find("ApiKey");
    (void)Tessrin::IOS::AppSecrets::Find("");
    return 0;
}
