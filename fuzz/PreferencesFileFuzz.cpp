// The preferences file read at start: any content loads or is ignored, and what loaded can be read,
// written back whole (a changed value makes the save serialise every loaded entry) and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzFile.h"
#include "platform/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::FuzzFile file("preferences.json");
    const std::string& path = file.Write(data, size);
    Platform::UserDefaults defaults(path);
    (void)defaults.StringForKey("LastPage");
    (void)defaults.IntegerForKey("LastPage");
    (void)defaults.ObjectForKey("");
    defaults.SetString("LastPage", "fuzz");
    if (defaults.Synchronize() && Platform::UserDefaults(path).StringForKey("LastPage") != "fuzz") {
        std::abort();
    }
    return 0;
}
