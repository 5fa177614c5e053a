/*
 * Scales design sizes to the window, follows changes in connectivity, and drives the activity
 * overlay and the web view's user agent. The class keeps no state: the caller owns the connected
 * flag and the last value seen, and passes both by reference. Nothing here reports a failure to
 * the caller; the connectivity check writes it to the console and the user agent step drops it.
 */
#include "web/SecondaryViewSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/ConnectivityMonitor.h"
#include "shell/AppDelegate.h"
#include "web/ActivityIndicator.h"

namespace Tessrin::IOS::Views {

namespace {

// Without an application window the main screen's bounds stand in, so the scale functions never
// follow a null window.
Platform::Rect WindowFrame() {
    return AppDelegate::Window ? AppDelegate::Window->Frame() : Platform::Screen::Main().Bounds();
}

}  // namespace

double SecondaryViewSupport::ScaleWidth(double value) {
    return value / 375 * WindowFrame().width;
}

double SecondaryViewSupport::ScaleHeight(double value) {
    return value / 667 * WindowFrame().height;
}

// In a window 768 wide, 75 gives 75 / 375 * 500 = 100, where ScaleWidth gives 153.6.
double SecondaryViewSupport::ScaleCapped(double value) {
    return value / 375 * std::min(WindowFrame().width, 500.0);
}

void SecondaryViewSupport::FollowConnectivity(bool& isConnected, std::optional<bool>& lastConnected,
                                              const std::function<void()>& onOnline) {
    try {
        isConnected = ConnectivityMonitor::Instance().IsConnected();
        // An empty lastConnected counts as a change, so the first call acts in either state.
        if (lastConnected && *lastConnected == isConnected) {
            return;
        }
        if (isConnected) {
            Platform::Console::WriteLine(Texts::OnlineConsoleText);
            onOnline();
        } else {
            Platform::Console::WriteLine(Texts::OfflineConsoleText);
            ShowOfflineAlert();
        }
        // Stored last: if onOnline throws, the old value stays and the next call tries again.
        lastConnected = isConnected;
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(e.what());
    }
}

void SecondaryViewSupport::ShowOfflineAlert() {
    std::make_shared<Platform::AlertView>(Texts::OfflineAlertTitle, Texts::OfflineAlertMessage,
                                          Texts::AlertCancelTitle, std::vector<std::string>{})
        ->Show();
}

// force matters only when hiding.
void SecondaryViewSupport::SetIndicatorVisible(bool show, bool force) {
    if (show) {
        Controls::ActivityIndicator::Show();
    } else {
        Controls::ActivityIndicator::Hide(force);
    }
}

// Taking the pointer by value keeps the web view alive across the co_await.
Platform::Task<void> SecondaryViewSupport::ApplyUserAgentAsync(std::shared_ptr<Platform::WebView> webView) {
    try {
        const auto evaluation = webView->ReadJavaScriptValue(Texts::UserAgentScript);
        const auto result = co_await evaluation;
        // No answer is a failure: the user agent stays as it was rather than becoming the suffix alone.
        if (!result.text) {
            co_return;
        }
        const bool phone = Platform::Device::Current().UserInterfaceIdiom() == Platform::Device::kPhoneIdiom;
        const std::string& suffix = phone ? Texts::PhoneUserAgentSuffix : Texts::TabletUserAgentSuffix;
        webView->SetCustomUserAgent(*result.text + Texts::UserAgentSeparator + suffix);
    } catch (...) {
        // The user agent stays as it was.
    }
}

}  // namespace Tessrin::IOS::Views
