/*
 * Finds the Settings bundle's root property list in the main bundle, reads it and returns its
 * preference array, turning a missing resource or a wrong shape into a Platform::Error.
 */
#include "services/SettingsBundle.h"

#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {

nlohmann::json SettingsBundle::LoadSpecifiers() {
    const auto path = Platform::Bundle::Main().PathForResource(Texts::SettingsRootPlistResource, "");
    if (!path) {
        throw Platform::Error("the Settings bundle has no " + Texts::SettingsRootPlistResource,
                              "NullReferenceException");
    }
    const auto root = Platform::PropertyList::ReadFile(*path);
    const auto it = root.find("PreferenceSpecifiers");
    if (!root.is_object() || it == root.end() || !it->is_array()) {
        throw Platform::Error("the Settings bundle has no PreferenceSpecifiers array",
                              "NullReferenceException");
    }
    // Returns a copy, so the result doesn't depend on root, which ends here.
    return *it;
}

}  // namespace Tessrin::IOS
