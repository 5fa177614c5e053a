#include "shell/Program.h"

#include "notifications/GimbalManager.h"
#include "notifications/GimbalPlaceManagerDelegate.h"
#include "notifications/PushHandler.h"
#include "platform/core/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {

void Program::RegisterClasses() {
    using Platform::ClassRegistry;
    ClassRegistry::Register(AppDelegate::kRegisteredName, [] { return std::make_shared<AppDelegate>(); });
    ClassRegistry::Register(Views::TessrinWkController::kRegisteredName,
                            [] { return std::make_shared<Views::TessrinWkController>(); });
    ClassRegistry::Register("Tessrin_IOS_PushHandler", [] { return std::make_shared<PushHandler>(); });
    ClassRegistry::Register(GimbalManager::kRegisteredName, [] { return std::make_shared<GimbalManager>(); });
    ClassRegistry::Register(GimbalPlaceManagerDelegate::kRegisteredName,
                            [] { return std::make_shared<GimbalPlaceManagerDelegate>(); });
}

int Program::Main(int argc, char** argv) {
    UserDefaultsHelper::CheckDecryptionPassword();
    RegisterClasses();
    return Platform::ApplicationMain(argc, argv, nullptr, AppDelegate::kRegisteredName);
}

}  // namespace Tessrin::IOS
