#include "services/AppVariant.h"

#include "platform/foundation/TextUtil.h"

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
    return Platform::TextUtil::ToLowerAscii(MemberName(variant));
}

}  // namespace Tessrin::IOS
