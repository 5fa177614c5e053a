/*
 * Shows a document in a web view that is created on first need from the main web view's
 * configuration, and offers the same document to the share sheet. Connectivity drives the loading:
 * ViewDidLoad and reachability changes go through CheckConnectivity, which hands LoadContent over
 * as the callback that loads the document or shows the offline alert. The source fields therefore
 * have to be set before the view loads. The navigation delegate keeps the activity overlay in step
 * with the loads and can ask for the viewer to be popped when the web content process is lost.
 */
#include "web/MediaCredentialViewer.h"

#include <algorithm>
#include <exception>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextUtil.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/ConnectivityMonitor.h"
#include "services/ReachabilityHelper.h"
#include "shell/AppDelegate.h"
#include "web/ActivityIndicator.h"
#include "web/SecondaryViewSupport.h"
#include "web/SystemLinkGate.h"

namespace Tessrin::IOS::Views {

// One value for all viewers, while LastConnected belongs to each instance.
bool MediaCredentialViewer::IsConnected = false;

namespace {

using Platform::Console;

bool IsBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// The path is percent-encoded before the prefix is added, so a space in a file name becomes %20
// and the result stays a valid URL.
std::string FileUrl(const std::string& path) {
    return Texts::FileUrlPrefix + Platform::AddPercentEncoding(path, Platform::AllowedCharacters::UrlPath());
}

}  // namespace

MediaCredentialViewer::MediaCredentialViewer(std::shared_ptr<Platform::WebView> mainWebView)
    : MainWebView(std::move(mainWebView)) {}

MediaCredentialViewer::~MediaCredentialViewer() {
    // The handler added in ViewWillAppear captures this, so it has to go even when the viewer is
    // destroyed without having disappeared first.
    ReachabilityHelper::RemoveChangedHandler(this);
}

void MediaCredentialViewer::ViewDidLoad() {
    ViewController::ViewDidLoad();
    GetView()->SetBackgroundColor(Platform::Color::White());
    if (auto* navigation = GetNavigationController()) {
        navigation->SetNavigationBarHidden(false, true);
    }
    auto& item = GetNavigationItem();
    item.Title = Texts::ViewerTitle;
    CheckConnectivity();
    item.RightBarButtonItem = std::make_shared<Platform::Button>();
    item.RightSystemItem = Platform::NavigationItem::kSystemItemAction;
    item.RightBarButtonItem->TouchUpInside.Add([this] { OnShareTapped(this); }, this);
}

void MediaCredentialViewer::ViewWillLayoutSubviews() {
    ViewController::ViewWillLayoutSubviews();
    // Layout can run before LoadContent has created the web view.
    if (!WebView) {
        return;
    }
    const auto view = GetView()->Frame();
    // Stays 0 without a navigation controller, so the web view then starts at the top. With a bar
    // at y 47 and 44 high in a view 844 high, it starts at 91 and is 753 high.
    double barBottom = 0;
    if (auto* navigation = GetNavigationController()) {
        const auto bar = navigation->NavigationBar()->Frame();
        barBottom = bar.y + bar.height;
    }
    // Down to the view's lower edge: taking off only the status bar's height would reach the navigation
    // bar's height below the window and hide the bottom of every document.
    WebView->SetFrame({0, barBottom, view.width, std::max(0.0, view.height - barBottom)});
}

void MediaCredentialViewer::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    // Registered under this as its key, which is what ViewWillDisappear uses to remove it again.
    ReachabilityHelper::AddChangedHandler([this](const void* sender) { OnReachabilityChanged(sender); },
                                          this);
}

void MediaCredentialViewer::ViewWillDisappear(bool animated) {
    ViewController::ViewWillDisappear(animated);
    ReachabilityHelper::RemoveChangedHandler(this);
}

void MediaCredentialViewer::CheckConnectivity() {
    // LastConnected starts without a value, so a first check can be told from a later change.
    SecondaryViewSupport::FollowConnectivity(IsConnected, LastConnected, [this] { LoadContent(); });
}

void MediaCredentialViewer::OnReachabilityChanged(const void* /*sender*/) {
    CheckConnectivity();
}

void MediaCredentialViewer::LoadContent() {
    // Comes first on both paths, because LoadDocument uses WebView without checking it.
    CreateWebView();
    if (IsConnected) {
        LoadDocument();
    } else {
        ShowOfflineAlert();
    }
}

void MediaCredentialViewer::CreateWebView() {
    // A later connectivity change can lead here again; the existing web view and its delegate are
    // then kept.
    if (WebView) {
        return;
    }
    if (!MainWebView) {
        throw Platform::Error("the viewer has no main web view to share a session with");
    }
    const auto& view = GetView();
    WebView = std::make_shared<Platform::WebView>(view->Frame(), MainWebView->Configuration());
    Platform::Spawn(ApplyUserAgentAsync());
    WebView->SetAlpha(1.0);
    WebView->SetBackgroundColor(Platform::Color::White());
    // IsLocalFile is copied into the delegate at this point, so setting it afterwards does not
    // change how the delegate handles a failed load.
    auto delegate = std::make_shared<NavigationDelegate>(IsLocalFile);
    // The weak reference keeps the callback from holding the viewer alive, and a call that comes
    // after the viewer is gone does nothing.
    delegate->CloseViewer = [viewer = weak_from_this()] {
        // Popped only while on top: whatever was pushed over it stays where the user left it.
        const auto self = viewer.lock();
        auto* navigation = self ? static_cast<ViewController&>(*self).GetNavigationController() : nullptr;
        if (navigation && navigation->TopViewController() == self) {
            navigation->PopViewController(false);
        }
    };
    WebView->SetNavigationDelegate(std::move(delegate));
    view->AddSubview(WebView);
}

std::string MediaCredentialViewer::DataUrlBytes(const std::string& source) {
    const auto parts = Platform::TextUtil::Split(source, Texts::PayloadSeparator);
    if (parts.size() < 2) {
        return source;
    }
    std::string payload;
    // A payload of "SGVs", a line break and "bG8=" is filtered to "SGVsbG8=", which decodes to
    // "Hello".
    std::copy_if(parts[1].begin(), parts[1].end(), std::back_inserter(payload), IsBase64Character);
    const auto bytes = Platform::Base64::Decode(payload);
    if (!bytes) {
        throw Platform::Error("The data URL's payload is not Base64", "FormatException");
    }
    // The string serves only as a byte container: it can hold zero bytes and need not be text.
    return std::string(bytes->begin(), bytes->end());
}

void MediaCredentialViewer::LoadDocument() {
    // The flag is tested before the text of Source, because for a local file Source is a plain
    // path that still has to be turned into a URL. In the other cases Source is either the data
    // itself or an address to request.
    if (IsLocalFile) {
        const std::string url = FileUrl(Source);
        WebView->LoadFileUrl(url, url);
    } else if (Source.starts_with(Texts::DataUrlPrefix)) {
        WebView->LoadData(DataUrlBytes(Source), Texts::DataMimeType, Texts::DataTextEncoding, "");
    } else {
        WebView->LoadRequest(Platform::UrlRequest{.url = Source});
    }
}

void MediaCredentialViewer::ShowOfflineAlert() {
    SecondaryViewSupport::ShowOfflineAlert();
}

void MediaCredentialViewer::OnShareTapped(const void* /*sender*/) {
    ShareDocument(Texts::ShareSubject);
}

void MediaCredentialViewer::ShareDocument(const std::string& subject) {
    // The sheet gets the same file URL that LoadDocument loads; a data URL or web address is
    // shared as it stands.
    const std::string item = IsLocalFile ? FileUrl(Source) : Source;
    auto sheet = std::make_shared<Platform::ActivityViewController>(std::vector<std::string>{item},
                                                                    std::vector<std::string>{});
    sheet->SetValueForKey(Texts::ShareSubjectKey, subject);
    auto* window = Platform::Application::Shared().KeyWindow();
    if (!window || !window->RootViewController()) {
        throw Platform::Error("there is no window to show the share sheet in");
    }
    const auto& root = window->RootViewController();
    Platform::ViewController* presenter = root.get();
    // A view controller can present only one other at a time, so with a modal already open over
    // the root the sheet has to come from that modal.
    if (presenter->PresentedViewController()) {
        presenter = presenter->PresentedViewController().get();
    }
    // On an iPad the activity sheet appears as a popover, which needs an anchor. The upper half of
    // the screen serves as its source rectangle: a screen of 1024 by 1366 gives 1024 by 683.
    if (Platform::Device::Current().UserInterfaceIdiom() == Platform::Device::kPadIdiom) {
        if (auto* popover = sheet->PopoverPresentationController()) {
            auto bounds = Platform::Screen::Main().Bounds();
            bounds.height /= 2;
            popover->SourceView = root->GetView();
            popover->SourceRect = bounds;
        }
    }
    // The folder is captured by value, so the opener does not depend on the viewer still existing
    // when the user picks an action.
    sheet->Opener = [folder = DocumentFolder](const std::string& shared) {
        return SystemLinkGate::OpenShared(shared, folder);
    };
    sheet->CompletionHandler = [](bool) {};
    presenter->PresentViewController(sheet, true, [] {});
}

void MediaCredentialViewer::SetIndicatorVisible(bool show, bool force) {
    SecondaryViewSupport::SetIndicatorVisible(show, force);
}

Platform::Task<void> MediaCredentialViewer::ApplyUserAgentAsync() {
    return SecondaryViewSupport::ApplyUserAgentAsync(WebView);
}

double MediaCredentialViewer::ScaleHeight(double value) {
    return SecondaryViewSupport::ScaleHeight(value);
}

double MediaCredentialViewer::ScaleWidth(double value) {
    return SecondaryViewSupport::ScaleWidth(value);
}

double MediaCredentialViewer::ScaleCapped(double value) {
    return SecondaryViewSupport::ScaleCapped(value);
}

double MediaCredentialViewer::ScaleCappedFrame(double value) {
    return ScaleCapped(value);
}

// Navigation delegate.

void MediaCredentialViewer::NavigationDelegate::DecidePolicy(Platform::WebView& /*webView*/,
                                                             const Platform::NavigationAction& /*action*/,
                                                             Platform::DecisionHandler decision) {
    // Links inside the document are followed too. The handler has to be called on each path, since
    // the navigation waits for its answer.
    decision(Platform::NavigationPolicy::Allow);
}

void MediaCredentialViewer::NavigationDelegate::DidStartProvisionalNavigation(
    Platform::WebView& /*webView*/) {
    Controls::ActivityIndicator::Show();
}

void MediaCredentialViewer::NavigationDelegate::DidCommitNavigation(Platform::WebView& webView) {
    const std::string url = webView.Url().value_or("");
    Console::WriteLine(Texts::CommitUrlLogPrefix + url);
    Console::WriteLine(Texts::CommitNavigationLogPrefix + url);
}

void MediaCredentialViewer::NavigationDelegate::DidFinishNavigation(Platform::WebView& /*webView*/) {
    processRecovery_.PageFinished();
    Controls::ActivityIndicator::Hide(true);
}

void MediaCredentialViewer::NavigationDelegate::DidFailProvisionalNavigation(Platform::WebView& webView,
                                                                             const Platform::Error& error) {
    Console::WriteLine(Texts::ProvisionalFailedLogPrefix + error.Message());
    Controls::ActivityIndicator::Hide(false);
    // Once only: the note itself failing must not start a loop.
    if (showsLocalFile_ && !noteShown_) {
        // Set before LoadData, so the flag already holds should the note's own failure be
        // reported.
        noteShown_ = true;
        webView.LoadData(Texts::DocumentNotShownPage, Texts::DocumentNotShownMimeType,
                         Texts::DataTextEncoding, "");
    }
}

// Reported for a load that had already committed, so part of the document may be on screen; the
// overlay is hidden and no note replaces the content.
void MediaCredentialViewer::NavigationDelegate::DidFailNavigation(Platform::WebView& /*webView*/,
                                                                  const Platform::Error& error) {
    Console::WriteLine(Texts::NavigationFailedLogPrefix + error.Message());
    Controls::ActivityIndicator::Hide(false);
}

void MediaCredentialViewer::NavigationDelegate::WebContentProcessDidTerminate(Platform::WebView& webView) {
    processRecovery_.ProcessLost(webView, [this] {
        // After the engine's call: the viewer and its web view may go with it.
        if (CloseViewer) {
            Platform::MainLoop::Current().Post(CloseViewer);
        }
    });
}

void MediaCredentialViewer::NavigationDelegate::LoadInto(const std::string& url, Platform::WebView& webView) {
    webView.LoadRequest(Platform::UrlRequest{.url = url});
    Console::WriteLine(Texts::LoadLogPrefix + url);
}

}  // namespace Tessrin::IOS::Views
