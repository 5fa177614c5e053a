#include "platform/ui/Application.h"

#include "platform/core/Backend.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/MainLoop.h"

namespace Platform {

Application& Application::Shared() {
    return Backend::Get<Application>();
}

void Application::SetStatusBarStyle(int style, bool animated) {
    statusBarStyle_ = style;
    Note("status bar style " + std::to_string(style) + (animated ? " animated" : ""));
}

void Application::ObserveStatusBarOrientationChanges(
    std::function<void(const void*, const Notification&)> handler, const void* observer) {
    NotificationCenter::Default().AddObserver(
        kDidChangeStatusBarOrientationNotification,
        [handler = std::move(handler)](const Notification& notification) {
            handler(&Application::Shared(), notification);
        },
        observer);
}

void Application::SetStatusBarHidden(bool hidden) {
    statusBarHidden_ = hidden;
}

void Application::SetIconBadgeNumber(std::int64_t badge) {
    badge_ = badge;
    Note("badge " + std::to_string(badge));
}

bool Application::OpenUrl(const std::string& url) {
    openedUrls_.push_back(url);
    Note("open url " + url);
    return opener_ ? opener_(url) : true;
}

void Application::Note(const std::string& what) {
    if (observer_) {
        observer_(what);
    }
}

int ApplicationMain(int /*argc*/, char** /*argv*/, const char* /*principalClassName*/,
                    const std::string& delegateClassName) {
    auto& application = Application::Shared();
    auto delegate = std::dynamic_pointer_cast<ApplicationDelegate>(ClassRegistry::Create(delegateClassName));
    if (!delegate) {
        throw Error(delegateClassName + " is not an application delegate");
    }
    application.SetDelegate(delegate);
    delegate->FinishedLaunching(application, nlohmann::json::object());
    delegate->OnActivated(application);
    MainLoop::Current().Run();
    return 0;
}

}  // namespace Platform
