// The texts-override file (TESSRIN_TEXTS): any JSON is applied or refused with an error.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/core/Error.h"
#include "resources/Texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto overrides = nlohmann::json::parse(data, data + size, nullptr, false);
    if (overrides.is_discarded()) {
        return 0;
    }
    try {
        Tessrin::IOS::Texts::ApplyOverrides(overrides);
    } catch (const Platform::Error&) {
        // Refused: not an object, an unknown name or a value that is no text.
    }
    return 0;
}
