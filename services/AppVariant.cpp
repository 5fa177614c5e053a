#include "services/AppVariant.h"

#include <algorithm>
#include <cctype>

namespace Tessrin::IOS {
namespace {

std::string MemberName(AppVariant variant) {
    switch (variant) {
        case AppVariant::Standard:
            return "Standard";
        case AppVariant::Portal:
            return "Portal";
    }
    return std::to_string(static_cast<int>(variant));
}

}  // namespace

std::string AppVariantText(AppVariant variant) {
    std::string text = MemberName(variant);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace Tessrin::IOS
