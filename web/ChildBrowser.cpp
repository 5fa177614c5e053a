#include "web/ChildBrowser.h"

#include <algorithm>
#include <exception>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/ConnectivityMonitor.h"
#include "services/ReachabilityHelper.h"
#include "shell/AppDelegate.h"
#include "web/ActivityIndicator.h"
#include "web/ContainerColors.h"
#include "web/DocumentDownloadFlow.h"
#include "web/SecondaryViewSupport.h"

namespace Tessrin::IOS::Views {

bool ChildBrowser::IsConnected = false;
std::string ChildBrowser::DocumentFolder;

namespace {

using Platform::Console;

Platform::Point Center(const Platform::Rect& frame) {
    return {frame.x + frame.width / 2, frame.y + frame.height / 2};
}

// Moves the frame so that its centre is at (its centre x, y).
void CenterVertically(Platform::View& view, double y) {
    auto frame = view.Frame();
    frame.y = y - frame.height / 2;
    view.SetFrame(frame);
}

}  // namespace

ChildBrowser::ChildBrowser(std::shared_ptr<Platform::WebView> mainWebView, int mode,
                           TessrinWkController* owner)
    : MainWebView(std::move(mainWebView)), Owner(owner), Mode(mode) {
    if (DocumentFolder.empty()) {
        DocumentFolder = Platform::Paths::Current().Documents();
    }
}

ChildBrowser::~ChildBrowser() {
    ReachabilityHelper::RemoveChangedHandler(this);
}

void ChildBrowser::ViewDidLoad() {
    ViewController::ViewDidLoad();
    const auto& root = GetView();
    root->SetBackgroundColor(ContainerColors::Background());
    CheckConnectivity();

    LogoView = std::make_shared<Platform::ImageView>();
    LogoView->SetImage(Platform::Image::FromBundle(Texts::ChildLogoImageName));

    TitleLabel = std::make_shared<Platform::Label>();
    TitleLabel->SetText(Texts::ChildTitleText);
    TitleLabel->SetFont({PushRegistrationManager::GetSecondaryFontName(), ScaleCapped(12)});
    TitleLabel->SetBackgroundColor(DocumentDownloadFlow::ColorA());
    TitleLabel->SetTextColor(DocumentDownloadFlow::ColorB());

    CloseButton = std::make_shared<Platform::Button>();
    CloseButton->SetBackgroundColor(DocumentDownloadFlow::ColorA());
    CloseButton->TouchUpInside.Add([this] { Close(); }, this);
    CloseButton->SetAnswersEscape(true);

    HeaderBar = std::make_shared<Platform::View>();
    HeaderBar->SetBackgroundColor(ContainerColors::Background());

    root->AddSubview(HeaderBar);
    HeaderBar->AddSubview(CloseButton);
    CloseButton->AddSubview(LogoView);
    CloseButton->AddSubview(TitleLabel);
}

void ChildBrowser::ViewWillLayoutSubviews() {
    ViewController::ViewWillLayoutSubviews();
    if (!HeaderBar) {
        return;
    }
    const double h = HeaderHeight;
    const double statusBar = Platform::Application::Shared().StatusBarFrame().height;
    const auto root = GetView()->Frame();
    HeaderBar->SetFrame({0, statusBar, root.width, h});
    const auto bar = HeaderBar->Frame();
    const double barBottom = bar.y + bar.height;
    if (WebView) {
        WebView->SetFrame({0, barBottom, root.width, root.height - barBottom});
    }
    CloseButton->SetFrame({ScaleWidth(20), h - ScaleWidth(35), ScaleCappedFrame(125), h});
    CenterVertically(*CloseButton, h * 0.5);
    const double buttonCenterY = Center(CloseButton->Frame()).y;
    LogoView->SetFrame({ScaleWidth(2), ScaleWidth(2), 14, 14});
    CenterVertically(*LogoView, buttonCenterY);
    const auto logo = LogoView->Frame();
    TitleLabel->SetFrame({logo.x + logo.width + ScaleCappedFrame(10), 0,
                          CloseButton->Frame().width + logo.width, 2 * logo.height});
    CenterVertically(*TitleLabel, buttonCenterY);
}

void ChildBrowser::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    if (Mode == kDocumentMode) {
        if (auto* navigation = GetNavigationController()) {
            navigation->SetNavigationBarHidden(true, false);
        }
    }
    ReachabilityHelper::AddChangedHandler([this](const void* sender) { OnReachabilityChanged(sender); },
                                          this);
}

void ChildBrowser::ViewWillDisappear(bool animated) {
    ViewController::ViewWillDisappear(animated);
    ReachabilityHelper::RemoveChangedHandler(this);
    // However it goes (its close button, a dismissal, a document pushed over it), its page's overlay goes.
    ReleaseIndicator();
}

void ChildBrowser::OpenPage() {
    CreateWebView();
    if (IsConnected) {
        Platform::Spawn(LoadUrlAsync(StartUrl, WebView));
    } else {
        ShowOfflineAlert();
    }
}

Platform::Task<void> ChildBrowser::LoadUrlAsync(std::string url, std::shared_ptr<Platform::WebView> webView) {
    webView->LoadRequest(Platform::UrlRequest{.url = url});
    co_return;
}

void ChildBrowser::ShowOfflineAlert() {
    SecondaryViewSupport::ShowOfflineAlert();
}

Platform::Task<void> ChildBrowser::ApplyUserAgentAsync() {
    return SecondaryViewSupport::ApplyUserAgentAsync(WebView);
}

void ChildBrowser::CreateWebView() {
    if (WebView) {
        return;
    }
    if (!MainWebView) {
        throw Platform::Error("the secondary browser has no main web view to share a session with");
    }
    const auto& root = GetView();
    WebView = std::make_shared<Platform::WebView>(root->Frame(), MainWebView->Configuration());
    WebView->SetAlpha(0);
    WebView->SetBackgroundColor(ContainerColors::Background());
    WebView->SetNavigationDelegate(std::make_shared<NavigationDelegate>(Mode, *this));
    Platform::Spawn(ApplyUserAgentAsync());
    WebView->SetUIDelegate(std::make_shared<UIWKDelegate>(*this));
    root->AddSubview(WebView);
}

void ChildBrowser::SetIndicatorVisible(bool show, bool force) {
    SecondaryViewSupport::SetIndicatorVisible(show, force);
}

void ChildBrowser::HoldIndicator() {
    indicator_.Take();
}

void ChildBrowser::ReleaseIndicator() {
    indicator_.Release();
}

void ChildBrowser::CheckConnectivity() {
    SecondaryViewSupport::FollowConnectivity(IsConnected, LastConnected, [this] { OpenPage(); });
}

void ChildBrowser::OnReachabilityChanged(const void* /*sender*/) {
    CheckConnectivity();
}

void ChildBrowser::Close() {
    closing_.request_stop();
    // A page still loading ends here: it would not be seen, and its end must not reach the overlay.
    if (WebView) {
        WebView->StopLoading();
    }
    const auto button = CloseButton;
    DismissViewController(true, [button] {
        if (button) {
            button->RemoveFromSuperview();
        }
    });
}

double ChildBrowser::ScaleWidth(double value) {
    return SecondaryViewSupport::ScaleWidth(value);
}

double ChildBrowser::ScaleHeight(double value) {
    return SecondaryViewSupport::ScaleHeight(value);
}

double ChildBrowser::ScaleCapped(double value) {
    return SecondaryViewSupport::ScaleCapped(value);
}

double ChildBrowser::ScaleCappedFrame(double value) {
    return ScaleCapped(value);
}

void ChildBrowser::PresentFrom(Platform::ViewController& presenter, std::function<void()> completion) {
    std::shared_ptr<Platform::ViewController> presented =
        std::static_pointer_cast<ChildBrowser>(shared_from_this());
    if (Mode == kDocumentMode) {
        presented = std::make_shared<Platform::NavigationController>(presented);
        wrapper_ = presented;
    }
    presented->SetModalPresentationStyle(0);
    presenter.PresentViewController(presented, true, std::move(completion));
}

Platform::ViewController& ChildBrowser::PresentedController() {
    if (const auto wrapper = wrapper_.lock()) {
        return *wrapper;
    }
    return *this;
}

bool ChildBrowser::IsShown() {
    return PresentedController().PresentingViewController() != nullptr;
}

}  // namespace Tessrin::IOS::Views
