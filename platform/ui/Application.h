#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Rect.h"

namespace Platform {

class Window;

// The shared application: status bar, badge, key window, opening URLs in the system.
class Application {
public:
    static Application& Shared();

    int StatusBarStyle() const { return statusBarStyle_; }
    void SetStatusBarStyle(int style, bool animated);
    bool StatusBarHidden() const { return statusBarHidden_; }
    void SetStatusBarHidden(bool hidden);
    // 0 unknown, 1 portrait, 2 portrait upside down, 3 and 4 landscape.
    int StatusBarOrientation() const { return statusBarOrientation_; }
    // Posted on the default notification centre after the status-bar orientation changed.
    static constexpr const char* kDidChangeStatusBarOrientationNotification =
        "ApplicationDidChangeStatusBarOrientationNotification";
    // The platform's static registration for that notification: the handler gets (sender, notification).
    static void ObserveStatusBarOrientationChanges(
        std::function<void(const void*, const Notification&)> handler, const void* observer);
    void SetStatusBarOrientation(int orientation) { statusBarOrientation_ = orientation; }
    Rect StatusBarFrame() const { return statusBarFrame_; }
    void SetStatusBarFrame(Rect frame) { statusBarFrame_ = frame; }

    std::int64_t IconBadgeNumber() const { return badge_; }
    void SetIconBadgeNumber(std::int64_t badge);

    bool IsRegisteredForRemoteNotifications() const { return registeredForRemote_; }
    void SetRegisteredForRemoteNotifications(bool registered) { registeredForRemote_ = registered; }

    Window* KeyWindow() const { return keyWindow_; }
    void SetKeyWindow(Window* window) { keyWindow_ = window; }

    const std::shared_ptr<ApplicationDelegate>& Delegate() const { return delegate_; }
    void SetDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // The platform's URL text of the application's own page in the Settings app.
    static constexpr const char* kOpenSettingsUrlString = "app-settings:";

    // Hands the URL to the system (the backend's opener); every URL is remembered for tests.
    bool OpenUrl(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    void SetUrlOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }

    // The lifecycle. Each step calls the delegate only when the state changes, so a window that gains
    // focus twice makes the application active once.
    enum class State { Active, Inactive, Background };
    State GetState() const { return state_; }
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    // The delegate's termination callback, once.
    void Terminate();

    // Hands a link to the delegate: http and https as a universal link, a scheme listed under
    // URLSchemes in the information dictionary as a custom-scheme URL. Throws Error for text that is
    // not an absolute URL or a scheme the application does not handle.
    bool DeliverUrl(const std::string& url);
    // The custom schemes of the information dictionary, lower-cased.
    static std::vector<std::string> UrlSchemes();

    // A journal of notable platform calls in order, for observers such as the simulation.
    void Note(const std::string& what);
    void SetObserver(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

private:
    // Moves to `to` when the state is `from`, then tells the delegate.
    void Move(State from, State to, void (ApplicationDelegate::*callback)(Application&));

    int statusBarStyle_ = 0;
    bool statusBarHidden_ = false;
    int statusBarOrientation_ = 1;
    Rect statusBarFrame_{0, 0, 375, 20};
    std::int64_t badge_ = 0;
    bool registeredForRemote_ = false;
    State state_ = State::Inactive;
    bool terminated_ = false;
    Window* keyWindow_ = nullptr;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::vector<std::string> openedUrls_;
    std::function<bool(const std::string&)> opener_;
    std::function<void(const std::string&)> observer_;
};

// The platform's application main: creates the delegate registered under delegateClassName, runs its
// launch method and then the main loop. Returns when the loop ends.
int ApplicationMain(int argc, char** argv, const char* principalClassName,
                    const std::string& delegateClassName);

}  // namespace Platform
