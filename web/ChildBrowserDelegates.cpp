// The secondary browser's two delegates: script panels, and each mode's navigation decisions, the
// moment its page is shown and the document mode's downloads.
#include <exception>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/MainLoop.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/FileLogger.h"
#include "shell/AppDelegate.h"
#include "web/ChildBrowser.h"
#include "web/DocumentDownloadFlow.h"
#include "web/DownloadHelper.h"
#include "web/JsString.h"
#include "web/MediaCredentialViewer.h"
#include "web/ScriptPanels.h"
#include "web/SystemLinkGate.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS::Views {

bool ChildBrowser::NavigationDelegate::HandOverSent = false;

namespace {

using Platform::Console;
using Platform::TextUtil::Contains;
using Platform::TextUtil::ToLowerAscii;

bool ContainsAnyLowerCased(const std::string& lowerUrl, const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        if (Contains(lowerUrl, ToLowerAscii(text))) {
            return true;
        }
    }
    return false;
}

// The part of the URL the redirect trigger is looked for in: its path.
std::string RedirectComponent(const std::string& url) {
    try {
        return Platform::Uri(url).AbsolutePath();
    } catch (...) {
        return "";
    }
}

}  // namespace

// UI delegate.

void ChildBrowser::UIWKDelegate::RunJavaScriptAlertPanel(Platform::WebView& /*webView*/,
                                                         const std::string& message,
                                                         std::function<void()> completion) {
    ScriptPanels::PresentAlert(Owner, message, std::move(completion));
}

void ChildBrowser::UIWKDelegate::RunJavaScriptConfirmPanel(Platform::WebView& /*webView*/,
                                                           const std::string& message,
                                                           std::function<void(bool)> completion) {
    ScriptPanels::PresentConfirm(Owner, message, std::move(completion));
}

std::shared_ptr<Platform::WebView> ChildBrowser::UIWKDelegate::CreateWebView(
    Platform::WebView& webView, const std::shared_ptr<Platform::WebViewConfiguration>& /*configuration*/,
    const Platform::NavigationAction& action) {
    Console::WriteLine(Texts::NewWindowLogPrefix + action.request.url);
    if (!action.hasTargetFrame) {
        webView.LoadRequest(action.request);
    }
    return nullptr;
}

// Navigation delegate.

ChildBrowser::NavigationDelegate::NavigationDelegate(int mode, ChildBrowser& owner)
    : Owner(owner), Mode(mode) {
    HandOverSent = false;
}

void ChildBrowser::NavigationDelegate::DecidePolicy(Platform::WebView& webView,
                                                    const Platform::NavigationAction& action,
                                                    Platform::DecisionHandler decision) {
    const auto view = std::static_pointer_cast<Platform::WebView>(webView.shared_from_this());
    Platform::Spawn(DecideAsync(view, action, std::move(decision)));
}

Platform::Task<void> ChildBrowser::NavigationDelegate::DecideAsync(std::shared_ptr<Platform::WebView> webView,
                                                                   Platform::NavigationAction action,
                                                                   Platform::DecisionHandler decision) {
    // The browser and this delegate stay alive while a script is awaited, even if the user closes it.
    const auto keepOwner = Owner.shared_from_this();
    const auto keepSelf = shared_from_this();
    bool failed = false;
    try {
        co_await DecideForMode(*webView, action, decision);
    } catch (const std::exception& e) {
        Console::WriteLine(e.what());
        failed = true;
    }
    // A decision that failed is cancelled: nothing loads that was not decided.
    if (failed && !decision.Answered()) {
        decision(Platform::NavigationPolicy::Cancel);
    }
}

Platform::Task<void> ChildBrowser::NavigationDelegate::DecideForMode(Platform::WebView& webView,
                                                                     const Platform::NavigationAction& action,
                                                                     Platform::DecisionHandler& decision) {
    const std::string url = action.request.url;
    const std::string lowerUrl = ToLowerAscii(url);
    // No mode acts on a URL the app reads otherwise than the engine, or not at all.
    if (!UrlRules::IsReadable(url)) {
        Console::WriteLine(UrlRules::kUnreadableReason);
        decision(Platform::NavigationPolicy::Cancel);
        co_return;
    }
    if (Mode == kRedirectMode && !RedirectPending &&
        Contains(ToLowerAscii(RedirectComponent(url)), Texts::RedirectTriggerText)) {
        // Set first: the delegate's own load of the URL is decided again and must be let through.
        RedirectPending = true;
        LoadInto(url, webView);
        decision(Platform::NavigationPolicy::Cancel);
        co_return;
    }
    if (Mode == kDocumentMode) {
        if (ContainsAnyLowerCased(lowerUrl, UrlRules::SecondList())) {
            OpenExternally(url);
            decision(Platform::NavigationPolicy::Cancel);
            co_return;
        }
        const std::vector<std::string> documentTexts = {Texts::DocumentUrlText1, Texts::DocumentUrlText2,
                                                        Texts::DocumentUrlText3, Texts::DocumentUrlText4,
                                                        Texts::DocumentUrlText5};
        if (ContainsAnyLowerCased(lowerUrl, documentTexts)) {
            std::string kind = Texts::DocumentKind1;
            if (Contains(url, Texts::DocumentTypeUrlText)) {
                const auto answer = co_await webView.ReadJavaScriptValue(Texts::DocumentTypeScript);
                kind = KindForAnswer(answer.text);
                // Closed while the page answered: nothing is fetched for a browser that is gone.
                if (!Owner.IsShown()) {
                    decision(Platform::NavigationPolicy::Cancel);
                    co_return;
                }
            }
            if (Contains(url, Texts::DocumentUrlText5)) {
                kind = Texts::DocumentKind1;
            }
            DownloadDocument(url, kind);
            decision(Platform::NavigationPolicy::Cancel);
            co_return;
        }
    }
    Console::WriteLine(Texts::NavigationTypeLogPrefix + Platform::NavigationTypeName(action.navigationType));
    Console::WriteLine(Texts::NavigationUrlLogPrefix + url);
    decision(Platform::NavigationPolicy::Allow);
}

const std::string& ChildBrowser::NavigationDelegate::KindForAnswer(const std::optional<std::string>& answer) {
    if (!answer) {
        return Texts::DocumentKind1;
    }
    const struct {
        const std::string& answer;
        const std::string& kind;
    } table[] = {
        {Texts::DocumentEventName, Texts::DocumentKind1},
        {Texts::DocumentTypeAnswer2, Texts::DocumentKind1},
        {Texts::DocumentTypeAnswer3, Texts::DocumentKind2},
        {Texts::DocumentTypeAnswer4, Texts::DocumentKind2},
        {Texts::DocumentTypeAnswer5, Texts::DocumentKind2},
        {Texts::DocumentTypeAnswer6, Texts::DocumentKind2},
        {Texts::DocumentTypeAnswer7, Texts::DocumentKind2},
        {Texts::DocumentTypeAnswer8, Texts::DocumentKind3},
        {Texts::DocumentTypeAnswer9, Texts::DocumentKind4},
        {Texts::DocumentTypeAnswer10, Texts::DocumentKind4},
        {Texts::DocumentTypeAnswer12, Texts::DocumentKind4},
        {Texts::DocumentTypeAnswer11, Texts::DocumentKind5},
    };
    for (const auto& row : table) {
        if (*answer == row.answer) {
            return row.kind;
        }
    }
    return Texts::DocumentKind1;
}

void ChildBrowser::NavigationDelegate::DidStartProvisionalNavigation(Platform::WebView& /*webView*/) {
    Owner.HoldIndicator();
}

void ChildBrowser::NavigationDelegate::DidFailProvisionalNavigation(Platform::WebView& /*webView*/,
                                                                    const Platform::Error& error) {
    Console::WriteLine(Texts::ProvisionalFailedLogPrefix + error.Message());
    Owner.ReleaseIndicator();
}

void ChildBrowser::NavigationDelegate::DidFailNavigation(Platform::WebView& /*webView*/,
                                                         const Platform::Error& error) {
    Console::WriteLine(Texts::NavigationFailedLogPrefix + error.Message());
    Owner.ReleaseIndicator();
}

void ChildBrowser::NavigationDelegate::DidCommitNavigation(Platform::WebView& webView) {
    const std::string url = webView.Url().value_or("");
    Console::WriteLine(Texts::CommitUrlLogPrefix + url);
    Console::WriteLine(Texts::CommitNavigationLogPrefix + url);
}

void ChildBrowser::NavigationDelegate::DidFinishNavigation(Platform::WebView& webView) {
    processRecovery_.PageFinished();
    Platform::Spawn(FinishAsync(std::static_pointer_cast<Platform::WebView>(webView.shared_from_this())));
}

void ChildBrowser::NavigationDelegate::WebContentProcessDidTerminate(Platform::WebView& webView) {
    processRecovery_.ProcessLost(webView, [this] {
        // After the engine's call: the browser and its web view may go with it.
        Platform::MainLoop::Current().Post([browser = Owner.weak_from_this()] {
            if (const auto self = std::static_pointer_cast<ChildBrowser>(browser.lock());
                self && self->IsShown()) {
                self->Close();
            }
        });
    });
}

std::string ChildBrowser::NavigationDelegate::HandOverScript(const std::string& pageValue) {
    return Texts::HandOverScriptPart1 + JsString::Literal(AppDelegate::BaseUrl + Texts::HandOverPath) +
           Texts::HandOverScriptPart2 + JsString::Literal(pageValue) + Texts::HandOverScriptPart3;
}

Platform::Task<void> ChildBrowser::NavigationDelegate::FinishAsync(
    std::shared_ptr<Platform::WebView> webView) {
    const auto keepOwner = Owner.shared_from_this();
    const auto keepSelf = shared_from_this();
    try {
        const std::string current = webView->Url().value_or("");
        if (Mode == kRedirectMode) {
            if (RedirectPending) {
                LoadInto(UrlRules::ValueForHost(AppDelegate::BaseUrl), *webView);
                RedirectPending = false;
            }
            const std::string lower = ToLowerAscii(webView->Url().value_or(""));
            if (Contains(lower, Texts::RedirectDoneText1) || Contains(lower, Texts::RedirectDoneText2)) {
                webView->SetAlpha(1);
                SetIndicatorVisible(false, true);
            }
        }
        if (Mode == kDocumentMode) {
            if (Contains(ToLowerAscii(webView->Url().value_or("")), Texts::DocumentFinishUrlText)) {
                co_await webView->EvaluateJavaScript(Texts::DocumentFinishScript);
            }
            webView->SetAlpha(1);
        }
        if (Mode == kHandOverMode) {
            if (!HandOverSent) {
                const std::string script = HandOverScript(Owner.PageValue);
                const auto handOver = webView->EvaluateJavaScript(script);
                co_await handOver;
                HandOverSent = true;
            }
            if (Contains(current, Texts::HandOverPath)) {
                webView->SetAlpha(1);
            }
        }
        if (Mode == kPlainMode) {
            webView->SetAlpha(1);
        }
        if (webView->Alpha() == 1) {
            SetIndicatorVisible(false, true);
        }
    } catch (...) {
        // The page may stay invisible; its header still closes the browser.
    }
}

void ChildBrowser::NavigationDelegate::LoadInto(const std::string& url, Platform::WebView& webView) {
    webView.LoadRequest(Platform::UrlRequest{.url = url});
    Console::WriteLine(Texts::LoadLogPrefix + url);
}

void ChildBrowser::NavigationDelegate::OpenExternally(const std::string& url) {
    try {
        // The page's link leaves the app only through the gate: no handler of an arbitrary scheme.
        SystemLinkGate::Open(url);
    } catch (...) {
        // Nothing to report: the browser stays on its page.
    }
}

void ChildBrowser::NavigationDelegate::DownloadDocument(const std::string& url, const std::string& kind) {
    DownloadHelper::ClearFolder(DocumentFolder);
    std::string name = FileLogger::ApplyFormat(Texts::DocumentFileNameFormat, {kind});
    Platform::TextUtil::ReplaceAll(name, Texts::DetectedLocationSeparator, Texts::FileNameReplaceText);
    Platform::Spawn(DownloadDocumentAsync(url, DownloadHelper::PlainFileName(name)));
}

Platform::Task<void> ChildBrowser::NavigationDelegate::DownloadDocumentAsync(std::string url,
                                                                             std::string fileName) {
    const auto owner = std::static_pointer_cast<ChildBrowser>(Owner.shared_from_this());
    const auto keepSelf = shared_from_this();
    auto* container = owner->Owner;
    std::function<void(const std::string&)> keepCookieText = [container](const std::string& cookieText) {
        if (container) {
            container->CookieText = cookieText;
        }
    };
    std::function<void()> show = [this, url, fileName] { ShowDocument(url, fileName, true); };
    // Named, not temporaries of the co_await expression (GCC 12 destroys those twice).
    const auto flow =
        DocumentDownloadFlow::RunAsync(url, fileName, DocumentFolder, owner->MainWebView,
                                       std::move(keepCookieText), std::move(show), owner->ClosingToken());
    co_await flow;
}

void ChildBrowser::NavigationDelegate::ShowDocument(const std::string& url, const std::string& fileName,
                                                    bool isFile) {
    try {
        SetIndicatorVisible(false, false);
        // Dismissed some other way than its close button during the transfer: nothing is shown.
        if (!Owner.IsShown()) {
            return;
        }
        auto viewer = std::make_shared<MediaCredentialViewer>();
        viewer->MainWebView = Owner.MainWebView;
        viewer->IsLocalFile = isFile;
        viewer->Source = isFile ? DownloadHelper::PathInFolder(DocumentFolder, fileName) : url;
        viewer->DocumentFolder = DocumentFolder;
        auto* navigation = Owner.GetNavigationController();
        if (!navigation) {
            throw Platform::Error("the secondary browser is not in a navigation controller");
        }
        navigation->PushViewController(viewer, false);
        SetIndicatorVisible(false, false);
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

}  // namespace Tessrin::IOS::Views
