#pragma once

#include <string>

namespace Tessrin::IOS {

enum class AppVariant { Standard = 0, Portal = 1 };

// The member's name in lower case: the variant text of the log file name and the Settings app.
std::string AppVariantText(AppVariant variant);

}  // namespace Tessrin::IOS
