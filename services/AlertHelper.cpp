#include "services/AlertHelper.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/AlertView.h"

namespace Tessrin::IOS {

Platform::Task<std::int64_t> AlertHelper::ShowAlert(const std::string& title, const std::string& message,
                                                    const std::vector<std::string>& buttonTitles,
                                                    std::optional<std::int64_t> dismissingButton) {
    auto alert = std::make_shared<Platform::AlertView>(title, message, std::nullopt, buttonTitles);
    alert->SetCancelButtonIndex(dismissingButton);
    alert->Show();
    Platform::TaskCompletionSource<std::int64_t> source;
    // Completed on a later turn of the main loop, never inside the tap, and on the main thread.
    alert->Clicked.Add([source](std::int64_t index) {
        Platform::MainLoop::Current().Post([source, index]() mutable { source.TrySetResult(index); });
    });
    return source.GetTask();
}

}  // namespace Tessrin::IOS
