// The preferences file read at start: any content loads or is ignored, and what loaded can be read
// and written back.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzFile.h"
#include "platform/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::FuzzFile file("preferences.json");
    Platform::UserDefaults defaults(file.Write(data, size));
    (void)defaults.StringForKey("LastPage");
    (void)defaults.IntegerForKey("LastPage");
    (void)defaults.ObjectForKey("");
    defaults.Synchronize();
    return 0;
}
