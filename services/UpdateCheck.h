#pragma once

#include <cstdint>
#include <string>

namespace Tessrin::IOS {

class UpdateCheck {
public:
    static constexpr std::int32_t kForcedUpdate = 0;
    static constexpr std::int32_t kOptionalUpdate = 1;
    static constexpr std::int32_t kNoUpdate = 2;

    static UpdateCheck& Instance();

    // The update mode for the page's version text against the running version; never throws.
    std::int32_t GetUpdateMode(const std::string& versionText, const std::string& currentVersion) const;
};

}  // namespace Tessrin::IOS
