#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tessrin::IOS {

// What the web container makes of a URL: page tests, two lookups, the start page and the link
// classifier with its page-request action codes. The lists and markers are built once, on first use,
// from the configured texts and only read afterwards, so every operation may run on any thread.
class UrlRules {
public:
    UrlRules() = delete;

    // Page-request action codes of ClassifyLink.
    static constexpr int kReturnUrl = 0;
    static constexpr int kScan = 1;
    static constexpr int kDownload = 2;
    static constexpr int kOpenInSystem = 3;
    static constexpr int kHandledInApp = 4;

    static const std::vector<std::string>& ExternalLinks();
    static const std::vector<std::string>& SecondList();
    static const std::vector<std::string>& ThirdList();
    static const std::vector<std::string>& DownloadExtensions();
    static const std::vector<std::string>& InAppLinks();
    static const std::vector<std::string>& ReadyPageMarkers();
    static const std::string& DownloadMarker1();
    static const std::string& DownloadMarker2();
    static const std::string& DownloadMarker3();
    static const std::string& DownloadMarker4();
    static const std::string& SpareText();

    // Page tests: never throw; a URL that does not parse gives false.
    static bool IsPagePathA(std::string_view url) noexcept;
    static bool IsPagePathB(std::string_view url) noexcept;
    static bool IsPageUrlC(std::string_view url, std::string_view baseUrl) noexcept;
    static bool IsPageUrlD(std::string_view url, std::string_view baseUrl) noexcept;
    static bool HasPageA(std::string_view url, std::string_view baseUrl) noexcept;
    static bool HasPageE(std::string_view url, std::string_view baseUrl) noexcept;
    static bool HasPageFOrB(std::string_view url, std::string_view baseUrl) noexcept;
    static bool HasPageG(std::string_view url, std::string_view baseUrl) noexcept;

    // Lookups on the lower-cased text; the markers are used as configured.
    static std::string ValueForMarkers(std::string_view text);
    static std::string ValueForHost(std::string_view text);
    static std::string StartPageUrl(std::string_view baseUrl);

    // The return-URL marker test, shared with the dispatcher: the URL ends with the marker (case-sensitive).
    static bool MatchesReturnMarker(std::string_view url, std::string_view marker);

    // Whether the app can read the URL: a data URL by its bytes, any other as the absolute URI that
    // ClassifyLink reads. What it cannot read it cannot route (to the system, to a download), so such a
    // navigation is not loaded.
    static bool IsReadable(const std::string& url) noexcept;
    static constexpr const char* kUnreadableReason = "the app cannot read the URL, so it is not loaded";

    // Throws Platform::Error when url is not an absolute URI, before any rule is tested.
    // indicatorFlag is false for kOpenInSystem and true for every other code.
    static int ClassifyLink(const std::string& url, bool& indicatorFlag);

private:
    struct Statics;
    static const Statics& Get();
};

}  // namespace Tessrin::IOS
