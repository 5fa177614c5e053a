// Documents from the portal: the dispatcher's download branch, the container's download flow and the
// document viewer; and the secondary browser as the page-request flow opens it.
#include <ctime>
#include <exception>
#include <functional>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "platform/foundation/UrlUserInfo.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/AppSettings.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"
#include "web/ChildBrowser.h"
#include "web/DocumentDownloadFlow.h"
#include "web/DownloadHelper.h"
#include "web/MediaCredentialViewer.h"
#include "web/QueryStringParser.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS::Views {

// RunDownloadBranch writes this pair, and DownloadDocumentAsync copies it as its first step. Being
// static, the pair holds only the latest named download, and ShowDocument goes by whatever file
// name is here when it is called.
std::string TessrinWkController::DownloadUrl;
std::string TessrinWkController::DownloadFileName;

namespace {

using Platform::TextUtil::Contains;
using Platform::TextUtil::ReplaceAll;
using Platform::TextUtil::ToLowerAscii;

// "/a/b.pdf" gives "b.pdf", a path ending in a slash gives an empty string, and text without a
// slash comes back whole.
std::string LastSegment(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a file name with its dot; empty without one (or for a trailing dot).
std::string ExtensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    // The last dot counts: "a.tar.gz" gives ".gz", while "report" and "report." both give an empty
    // string.
    return dot == std::string::npos || dot + 1 == fileName.size() ? "" : fileName.substr(dot);
}

std::string AfterLast(const std::string& text, const std::string& separator) {
    // An empty separator is treated as not found, because rfind would match it at the very end and
    // the result would be empty instead of the whole text.
    const auto at = separator.empty() ? std::string::npos : text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + separator.size());
}

const std::string& ChooseExtension(const std::string& lowerUrl) {
    if (Contains(lowerUrl, UrlRules::DownloadMarker2()) ||
        Contains(lowerUrl, ToLowerAscii(UrlRules::DownloadMarker3()))) {
        return Texts::DownloadExtension1;
    }
    // The first entry of the list found anywhere in the URL wins, not only one at its end, so the
    // list order decides when several match. The result is a reference into the list, which must
    // therefore outlive this call.
    for (const auto& extension : UrlRules::DownloadExtensions()) {
        if (Contains(ToLowerAscii(lowerUrl), ToLowerAscii(extension))) {
            return extension;
        }
    }
    throw Platform::Error("No download extension matches " + lowerUrl);
}

// The request URL as one query value of the conversion URL: it cannot add parameters of its own, and
// its user information stays with its own host, not the conversion service.
std::string ConversionUrl(const std::string& format, const std::string& requestUrl) {
    // Everything outside this set is escaped, the percent sign included: "a?x=1&y=2" becomes
    // "a%3Fx%3D1%26y%3D2", and an existing "%20" becomes "%2520", so decoding once gives back the
    // request's own text.
    const Platform::AllowedCharacters unreserved(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return FileLogger::ApplyFormat(
        format, {Platform::AddPercentEncoding(Platform::UrlUserInfo::Removed(requestUrl), unreserved)});
}

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // strftime returns 0 when the text does not fit the buffer, and the timestamp is then empty.
    const std::size_t length = std::strftime(text, sizeof text, Texts::TimestampFormat.c_str(), &local);
    return std::string(text, length);
}

// The web view is taken by value so that the coroutine holds its own reference across both waits.
// The second script starts only after the first has ended, and a failure of the first skips it.
Platform::Task<void> RunQueryScripts(std::shared_ptr<Platform::WebView> webView) {
    try {
        co_await webView->EvaluateJavaScript(Texts::QueryDownloadScript1);
        co_await webView->ReadJavaScriptValue(Texts::QueryDownloadScript2);
    } catch (...) {
        // Not reported, and the download goes on without them.
    }
}

}  // namespace

// Works out address and file name without touching the download statics. The naming steps run in
// order and later ones override earlier ones: path or URL text, timestamp name, converted
// extension, then the name from the query. It throws when no extension matches or the file name
// parameter is missing.
TessrinWkController::DownloadTarget TessrinWkController::NameDownload(
    const std::string& requestUrl, const std::string& lowerUrl, std::int32_t environment,
    const std::string& timestamp, const std::function<void()>& startQueryScripts) {
    DownloadTarget target;
    // The name is cut from the lowercased URL, whereas the address to load keeps the spelling of
    // the request, since paths can be case-sensitive.
    const Platform::Uri uri(lowerUrl);
    const std::string pathFileName = LastSegment(uri.AbsolutePath());
    std::string ext = ExtensionOf(pathFileName);
    target.FileName = pathFileName;
    target.Url = requestUrl;
    // Looked up even when the path has its own extension, so a URL that matches no known one stops
    // here, before any script is started.
    const std::string& key = ChooseExtension(lowerUrl);

    std::string name = pathFileName;
    if (ext.empty()) {
        name = AfterLast(lowerUrl, Texts::StartPageHeaderPath);
        // If the URL goes on after the extension, the text is first cut at the extension plus its
        // query suffix, so that the query does not end up in the name.
        if (!lowerUrl.ends_with(ToLowerAscii(key))) {
            const auto parts = Platform::TextUtil::Split(lowerUrl, key + Texts::QueryExtensionSuffix);
            if (!parts.empty()) {
                name = AfterLast(parts.front(), Texts::StartPageHeaderPath);
            }
        }
    }
    if (!Contains(name, Texts::VersionComponentSeparator)) {
        name +=
            Contains(lowerUrl, ToLowerAscii(UrlRules::DownloadMarker1())) ? Texts::DownloadExtension1 : key;
    }
    if (Contains(lowerUrl, UrlRules::DownloadMarker2())) {
        name = FileLogger::ApplyFormat(Texts::TimestampNameFormat, {timestamp});
    }
    // The address now points to the conversion service and the name takes the converted extension.
    // Lowercasing the name first lets the replacement match, and it changes each occurrence, not
    // just the last.
    if (!ext.empty() && ToLowerAscii(ext) == Texts::DownloadExtension6) {
        target.Url = ConversionUrl(environment == 2 ? Texts::ConvertUrlFormatEnv2 : Texts::ConvertUrlFormat,
                                   requestUrl);
        Platform::Console::WriteLine(Texts::DownloadUrlLogPrefix + target.Url);
        name = ToLowerAscii(name);
        ReplaceAll(name, Texts::DownloadExtension6, Texts::ConvertedExtension);
    }
    if (Contains(lowerUrl, ToLowerAscii(UrlRules::DownloadMarker3())) &&
        Contains(lowerUrl, ToLowerAscii(UrlRules::DownloadMarker4()))) {
        target.RunsQueryScripts = true;
        // They start before the file name is looked up: a link without it still gets their effect.
        if (startQueryScripts) {
            startQueryScripts();
        }
        std::string text = uri.OriginalString();
        ReplaceAll(text, Texts::QueryMarkerText, Texts::BlankText);
        const Platform::Uri uri2(text);
        const auto values = QueryStringParser::Parse(uri2);
        const auto value = values.find(Texts::FileNameQueryKey);
        if (value == values.end()) {
            // Any scripts are already running by now, but the caller has not stored a new address
            // or name, so no transfer starts.
            throw Platform::Error("The download has no " + Texts::FileNameQueryKey + " parameter");
        }
        std::string first =
            Platform::TextUtil::Split(LastSegment(uri2.AbsolutePath()), Texts::SegmentSeparatorText).front();
        // With no text before the separator, the default name stands in front of the query value.
        if (first.empty()) {
            name =
                FileLogger::ApplyFormat(Texts::QueryFileNameFormat, {Texts::QueryDefaultName, value->second});
        } else {
            ReplaceAll(first, Texts::DownloadExtension6, Texts::BlankText);
            name = FileLogger::ApplyFormat(Texts::QueryFileNameFormat, {first, value->second});
        }
    }
    // Both clean-up steps come last so that they cover the names of all branches, including one
    // built from a query value; the result is later joined to the document folder.
    ReplaceAll(name, Texts::DetectedLocationSeparator, Texts::FileNameReplaceText);
    target.FileName = DownloadHelper::PlainFileName(name);
    // This is the path's own extension, so it can differ from that of the name: it stays unchanged
    // after a conversion and is empty when the name had one appended.
    target.Extension = ext;
    return target;
}

void TessrinWkController::RunDownloadBranch(const std::string& lowerUrl) {
    // The folder is emptied before the naming, so if NameDownload throws, the earlier documents
    // are gone while the statics still describe the previous download.
    DownloadHelper::ClearFolder(DocumentFolder);
    const auto target = NameDownload(RequestUrl, lowerUrl, AppSettings::Environment, LocalTimestamp(), [] {
        if (SharedWebView) {
            Platform::Spawn(RunQueryScripts(SharedWebView));
        }
    });
    DownloadUrl = target.Url;
    DownloadFileName = target.FileName;
    FileLogger::Log(AppVariant::Portal, Texts::DispatchDownloadLogPrefix + target.Extension +
                                            Texts::DispatchDownloadLogInfix + DownloadFileName);
    // The statics must be set before this, as the coroutine takes its address and name from them
    // and ignores both arguments.
    Platform::Spawn(DownloadDocumentAsync(SharedWebView.get(), nullptr));
}

Platform::Task<void> TessrinWkController::DownloadDocumentAsync(const void* /*sender*/,
                                                                const void* /*args*/) {
    // Taken now: a later request may replace the statics while this transfer runs.
    const std::string url = DownloadUrl;
    const std::string fileName = DownloadFileName;
    // Both callbacks hold a plain pointer to this controller, which has to outlive the transfer.
    std::function<void(const std::string&)> keepCookieText = [this](const std::string& cookieText) {
        CookieText = cookieText;
    };
    // The file name is captured by value, so the viewer opens this transfer's file even if another
    // download has been named since.
    std::function<void()> show = [this, fileName] {
        ShowDocumentAt(true, DownloadHelper::PathInFolder(DocumentFolder, fileName));
    };
    // Named, not temporaries of the co_await expression (GCC 12 destroys those twice).
    const auto flow = DocumentDownloadFlow::RunAsync(url, fileName, DocumentFolder, SharedWebView,
                                                     std::move(keepCookieText), std::move(show));
    co_await flow;
}

void TessrinWkController::ShowDocument(bool isFile) {
    // ShowDocumentAt handles its own exceptions; this block catches those thrown while the path is
    // built.
    try {
        ShowDocumentAt(isFile,
                       isFile ? DownloadHelper::PathInFolder(DocumentFolder, DownloadFileName) : RequestUrl);
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

void TessrinWkController::ShowDocumentAt(bool isFile, const std::string& source) {
    try {
        SetIndicatorVisible(false, false);
        auto viewer = std::make_shared<MediaCredentialViewer>();
        viewer->MainWebView = SharedWebView;
        viewer->IsLocalFile = isFile;
        viewer->Source = source;
        viewer->DocumentFolder = DocumentFolder;
        auto* navigation = GetNavigationController();
        if (!navigation) {
            // Caught just below, so without a navigation controller the failure is logged and no
            // viewer appears.
            throw Platform::Error("the web container is not in a navigation controller");
        }
        navigation->PushViewController(viewer, false);
        SetIndicatorVisible(false, false);
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

std::shared_ptr<ChildBrowser> TessrinWkController::OpenChildBrowser(int mode, const std::string& startUrl,
                                                                    const std::string& pageValue,
                                                                    std::function<void()> completion) {
    auto browser = std::make_shared<ChildBrowser>(SharedWebView, mode, this);
    browser->StartUrl = startUrl;
    // The page value is dropped in other modes. DecideAsync passes its own constant, 2, which must
    // stay equal to this one for the value to arrive.
    if (mode == ChildBrowser::kHandOverMode) {
        browser->PageValue = pageValue;
    }
    // Unlike the document viewer, the browser is still presented without a navigation controller;
    // only its header height is left unset.
    if (auto* navigation = GetNavigationController()) {
        browser->HeaderHeight = navigation->NavigationBar()->Frame().height;
    }
    browser->PresentFrom(*this, std::move(completion));
    return browser;
}

}  // namespace Tessrin::IOS::Views
