#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/core/Backend.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/MainLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"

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

void Application::Move(State from, State to, void (ApplicationDelegate::*callback)(Application&)) {
    if (state_ != from) {
        return;
    }
    state_ = to;
    if (delegate_) {
        ((*delegate_).*callback)(*this);
    }
}

void Application::BecomeActive() {
    EnterForeground();
    Move(State::Inactive, State::Active, &ApplicationDelegate::OnActivated);
}

void Application::ResignActive() {
    Move(State::Active, State::Inactive, &ApplicationDelegate::OnResignActivation);
}

void Application::EnterBackground() {
    ResignActive();
    Move(State::Inactive, State::Background, &ApplicationDelegate::DidEnterBackground);
}

void Application::EnterForeground() {
    Move(State::Background, State::Inactive, &ApplicationDelegate::WillEnterForeground);
}

void Application::Terminate() {
    if (terminated_) {
        return;
    }
    terminated_ = true;
    if (delegate_) {
        delegate_->WillTerminate(*this);
    }
}

std::vector<std::string> Application::UrlSchemes() {
    std::vector<std::string> schemes;
    const auto listed = Bundle::Main().ObjectForInfoDictionaryKey("URLSchemes");
    if (listed && listed->is_array()) {
        for (const auto& scheme : *listed) {
            if (scheme.is_string()) {
                schemes.push_back(TextUtil::ToLowerAscii(scheme.get<std::string>()));
            }
        }
    }
    return schemes;
}

bool Application::DeliverUrl(const std::string& url) {
    const Uri uri(url);
    const std::string scheme = TextUtil::ToLowerAscii(uri.Scheme());
    if (!delegate_) {
        throw Error("no application delegate to take the link");
    }
    if (scheme == "http" || scheme == "https") {
        const UserActivity activity{kBrowsingWebActivityType, url};
        return delegate_->ContinueUserActivity(*this, &activity);
    }
    const auto schemes = UrlSchemes();
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
        throw Error("the application does not open " + scheme + " links");
    }
    return delegate_->OpenUrl(*this, url, nlohmann::json::object());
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
    application.BecomeActive();
    MainLoop::Current().Run();
    return 0;
}

}  // namespace Platform
