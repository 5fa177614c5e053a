#include "web/UrlRules.h"

#include <algorithm>

#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

using Platform::TextUtil::Contains;
using Platform::TextUtil::ToLowerAscii;

std::vector<std::string> LowerAll(const std::vector<std::string>& texts) {
    std::vector<std::string> lower;
    lower.reserve(texts.size());
    for (const auto& text : texts) {
        lower.push_back(ToLowerAscii(text));
    }
    return lower;
}

bool ContainsAny(std::string_view text, const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [text](const std::string& part) { return Contains(text, part); });
}

std::string Concat(std::string_view a, std::string_view b) {
    std::string joined(a);
    joined += b;
    return joined;
}

// The text from the last "." of the last path segment on; empty without a dot or with a trailing one.
std::string_view FileExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == segment.size()) {
        return {};
    }
    return segment.substr(dot);
}

bool PathEquals(std::string_view url, const std::string& path) noexcept {
    try {
        return ToLowerAscii(Platform::Uri(std::string(url)).AbsolutePath()) == path;
    } catch (...) {
        return false;
    }
}

template <typename Test>
bool SafeTest(Test test) noexcept {
    try {
        return test();
    } catch (...) {
        return false;
    }
}

}  // namespace

struct UrlRules::Statics {
    std::vector<std::string> externalLinks;
    std::vector<std::string> secondList;
    std::vector<std::string> thirdList;
    std::vector<std::string> downloadExtensions;
    std::vector<std::string> inAppLinks;
    std::vector<std::string> readyPageMarkers;
    std::string downloadMarker3;
    std::string downloadMarker4;
    std::string downloadMarker1;
    std::string downloadMarker2;
    std::string spareText;

    // Lower-cased copies for the classifier, made once because the lists never change.
    std::vector<std::string> lowerExternalLinks;
    std::vector<std::string> lowerDownloadExtensions;
    std::vector<std::string> lowerInAppLinks;
    std::string lowerMarker1;
    std::string lowerMarker2;
    std::string lowerMarker3;
    std::string lowerMarker4;

    Statics() {
        externalLinks = {
            Texts::ExternalLink1,  Texts::ExternalLink2,  Texts::ExternalLink3,  Texts::ExternalLink4,
            Texts::ExternalLink5,  Texts::ExternalLink6,  Texts::ExternalLink7,  Texts::ExternalLink8,
            Texts::ExternalLink9,  Texts::ExternalLink10, Texts::ExternalLink11, Texts::ExternalLink12,
            Texts::ExternalLink13, Texts::ExternalLink14, Texts::ExternalLink15, Texts::ExternalLink16,
            Texts::ExternalLink17, Texts::ExternalLink18, Texts::ExternalLink19, Texts::ExternalLink20,
            Texts::ExternalLink21, Texts::ExternalLink22, Texts::ExternalLink23, Texts::ExternalLink24,
            Texts::ExternalLink25, Texts::ExternalLink26, Texts::ExternalLink27, Texts::ExternalLink28,
            Texts::ExternalLink29, Texts::ExternalLink30, Texts::ExternalLink31, Texts::ExternalLink32,
            Texts::ExternalLink33, Texts::ExternalLink34, Texts::ExternalLink35, Texts::ExternalLink36,
            Texts::ExternalLink37,
        };
        secondList = {Texts::SecondListEntry1, Texts::SecondListEntry2};
        thirdList = {Texts::ThirdListEntry1, Texts::ThirdListEntry2, Texts::ThirdListEntry3,
                     Texts::ThirdListEntry4, Texts::ThirdListEntry5, Texts::ThirdListEntry6,
                     Texts::ThirdListEntry7, Texts::ThirdListEntry8};
        downloadExtensions = {Texts::DownloadExtension1, Texts::DownloadExtension2,
                              Texts::DownloadExtension3, Texts::DownloadExtension4,
                              Texts::DownloadExtension5, Texts::DownloadExtension6};
        inAppLinks = {Texts::InAppLink1, Texts::InAppLink2, Texts::InAppLink3,
                      Texts::InAppLink4, Texts::InAppLink5, Texts::InAppLink6};
        readyPageMarkers = {Texts::ReadyPageMarker1, Texts::ReadyPageMarker2, Texts::ReadyPageMarker3,
                            Texts::ReadyPageMarker4};
        downloadMarker3 = Texts::DownloadMarkerText3;
        downloadMarker4 = Texts::DownloadMarkerText4;
        downloadMarker1 = Texts::DownloadMarkerText1;
        downloadMarker2 = Texts::DownloadMarkerText2;
        spareText = Texts::UrlSpareText;

        lowerExternalLinks = LowerAll(externalLinks);
        lowerDownloadExtensions = LowerAll(downloadExtensions);
        lowerInAppLinks = LowerAll(inAppLinks);
        lowerMarker1 = ToLowerAscii(downloadMarker1);
        lowerMarker2 = ToLowerAscii(downloadMarker2);
        lowerMarker3 = ToLowerAscii(downloadMarker3);
        lowerMarker4 = ToLowerAscii(downloadMarker4);
    }
};

const UrlRules::Statics& UrlRules::Get() {
    static const Statics statics;
    return statics;
}

const std::vector<std::string>& UrlRules::ExternalLinks() {
    return Get().externalLinks;
}
const std::vector<std::string>& UrlRules::SecondList() {
    return Get().secondList;
}
const std::vector<std::string>& UrlRules::ThirdList() {
    return Get().thirdList;
}
const std::vector<std::string>& UrlRules::DownloadExtensions() {
    return Get().downloadExtensions;
}
const std::vector<std::string>& UrlRules::InAppLinks() {
    return Get().inAppLinks;
}
const std::vector<std::string>& UrlRules::ReadyPageMarkers() {
    return Get().readyPageMarkers;
}
const std::string& UrlRules::DownloadMarker1() {
    return Get().downloadMarker1;
}
const std::string& UrlRules::DownloadMarker2() {
    return Get().downloadMarker2;
}
const std::string& UrlRules::DownloadMarker3() {
    return Get().downloadMarker3;
}
const std::string& UrlRules::DownloadMarker4() {
    return Get().downloadMarker4;
}
const std::string& UrlRules::SpareText() {
    return Get().spareText;
}

bool UrlRules::IsPagePathA(std::string_view url) noexcept {
    return PathEquals(url, Texts::PagePathA);
}

bool UrlRules::IsPagePathB(std::string_view url) noexcept {
    return PathEquals(url, Texts::PagePathB);
}

bool UrlRules::IsPageUrlC(std::string_view url, std::string_view baseUrl) noexcept {
    return SafeTest([&] { return url == Concat(baseUrl, Texts::PagePathC); });
}

bool UrlRules::IsPageUrlD(std::string_view url, std::string_view baseUrl) noexcept {
    return SafeTest([&] { return url == Concat(baseUrl, Texts::PagePathD); });
}

bool UrlRules::HasPageA(std::string_view url, std::string_view baseUrl) noexcept {
    return SafeTest([&] { return Contains(url, Concat(baseUrl, Texts::PagePathA)); });
}

bool UrlRules::HasPageE(std::string_view url, std::string_view baseUrl) noexcept {
    return SafeTest([&] { return Contains(url, Concat(baseUrl, Texts::PagePathE)); });
}

bool UrlRules::HasPageFOrB(std::string_view url, std::string_view baseUrl) noexcept {
    return SafeTest([&] {
        return Contains(url, Concat(baseUrl, Texts::PagePathF)) ||
               Contains(url, Concat(baseUrl, Texts::PagePathB));
    });
}

bool UrlRules::HasPageG(std::string_view url, std::string_view baseUrl) noexcept {
    return SafeTest([&] { return Contains(url, Concat(baseUrl, Texts::PagePathG)); });
}

std::string UrlRules::ValueForMarkers(std::string_view text) {
    const std::string lower = ToLowerAscii(text);
    const bool selector = Contains(lower, Texts::SelectorMarker);
    const bool host = Contains(lower, Texts::HostMarker1);
    if (selector && host) {
        return Texts::MarkerValueBoth;
    }
    if (selector) {
        return Texts::MarkerValueFirstOnly;
    }
    return host ? Texts::MarkerValueSecondOnly : Texts::MarkerValueNeither;
}

std::string UrlRules::ValueForHost(std::string_view text) {
    const std::string lower = ToLowerAscii(text);
    if (Contains(lower, Texts::HostMarker1)) {
        return Texts::HostValue1;
    }
    if (Contains(lower, Texts::HostMarker2)) {
        return Texts::HostValue2;
    }
    if (Contains(lower, Texts::HostMarker3)) {
        return Texts::HostValue3;
    }
    return {};
}

std::string UrlRules::StartPageUrl(std::string_view baseUrl) {
    return Concat(baseUrl, Texts::StartPagePath);
}

bool UrlRules::MatchesReturnMarker(std::string_view url, std::string_view marker) {
    return !marker.empty() && url.ends_with(marker);
}

bool UrlRules::IsReadable(const std::string& url) noexcept {
    try {
        if (ToLowerAscii(url).starts_with(Texts::DataUrlPrefix)) {
            return true;
        }
        [[maybe_unused]] const Platform::Uri uri(url);
        return true;
    } catch (...) {
        return false;
    }
}

int UrlRules::ClassifyLink(const std::string& url, bool& indicatorFlag) {
    const Statics& rules = Get();
    // 1. Parse first: a relative or malformed URL fails before any rule.
    const Platform::Uri uri(url);
    const std::string hostAndPath = uri.Host() + uri.PathAndQuery();
    const std::string lowerUrl = ToLowerAscii(url);
    indicatorFlag = true;

    // 2. Return-URL markers, on the URL as given.
    for (const std::string* marker :
         {&Texts::ReturnMarkerA1, &Texts::ReturnMarkerA2, &Texts::ReturnMarkerB1, &Texts::ReturnMarkerB2}) {
        if (MatchesReturnMarker(url, *marker)) {
            return kReturnUrl;
        }
    }
    // 3. Scan requests.
    if (Contains(url, Texts::ScanKindText1) || Contains(lowerUrl, Texts::ScanKindText2) ||
        Contains(lowerUrl, Texts::ScanKindText3)) {
        return kScan;
    }
    // 4. Download markers.
    if (Contains(lowerUrl, rules.lowerMarker1) || Contains(lowerUrl, rules.lowerMarker2) ||
        (Contains(lowerUrl, rules.lowerMarker3) && Contains(lowerUrl, rules.lowerMarker4))) {
        return kDownload;
    }
    // 5. Download extensions of the path's file name (a query never counts).
    if (const std::string extension = ToLowerAscii(FileExtension(uri.AbsolutePath())); !extension.empty()) {
        const auto& extensions = rules.lowerDownloadExtensions;
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            return kDownload;
        }
    }
    // 6. Handled in the application.
    if (ContainsAny(lowerUrl, rules.lowerInAppLinks)) {
        return kHandledInApp;
    }
    // 7 and 8. Links for the system.
    const std::string lowerHost = ToLowerAscii(uri.Host());
    if (Contains(lowerHost, Texts::ExternalHostText1) || Contains(lowerHost, Texts::ExternalHostText2) ||
        ContainsAny(ToLowerAscii(hostAndPath), rules.lowerExternalLinks)) {
        indicatorFlag = false;
        return kOpenInSystem;
    }
    // 9. Nothing special.
    return kHandledInApp;
}

}  // namespace Tessrin::IOS
