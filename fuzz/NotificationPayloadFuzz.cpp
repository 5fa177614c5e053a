// A --notify payload file: any bytes are accepted as a JSON object within the size of a notification,
// or refused with an error; never a crash, and never deeper than the bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "shell/NotificationPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto payload =
            Tessrin::IOS::NotificationPayload::Parse(std::string(reinterpret_cast<const char*>(data), size));
        // What the app does with an accepted payload: copy it, read the alert, print it.
        const auto copy = payload;
        (void)copy.dump();
    } catch (const Platform::Error&) {
        // Refused, with the reason.
    }
    return 0;
}
