#include "web/UrlRules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"
#include "resources/Texts.h"
#include "tests/support/OwnProcess.h"
#include "web/QueryStringParser.h"

namespace Tessrin::IOS {
namespace {

// The local environment's base URL (an origin) and the folder of its pages.
const std::string kBase = "http://127.0.0.1:18080";
const std::string kPortal = kBase + "/portal/";

struct LinkCase {
    const char* name;
    std::string url;
    int code;
};

constexpr int kReturn = UrlRules::kReturnUrl;
constexpr int kScan = UrlRules::kScan;
constexpr int kDownload = UrlRules::kDownload;
constexpr int kSystem = UrlRules::kOpenInSystem;
constexpr int kInApp = UrlRules::kHandledInApp;

const LinkCase kLinkCases[] = {
    // Return-URL markers: a suffix of the URL as given, tested before everything else.
    {"ReturnMarkerA2Suffix", kPortal + "scan/return-a", kReturn},
    {"ReturnMarkerB1Fragment", kPortal + "orders#return-b", kReturn},
    {"ReturnBeatsScanAndDownload", "tessrin://scancode" + std::string("/documents/download/1.pdf#return-a"),
     kReturn},
    {"ReturnMarkerNotAtEnd", kPortal + "scan/return-a/next", kInApp},
    {"ReturnMarkerOtherCase", kPortal + "orders#RETURN-A", kInApp},
    // Scan requests.
    {"ScanKind1", "tessrin://scancode", kScan},
    {"ScanKind1OnlyInOtherCase", "tessrin://SCANCODE", kInApp},
    {"ScanKind2Opaque", "tessrin:scanbatch:orderno", kScan},
    {"ScanKind2AnyCase", "TESSRIN:ScanBatch:OrderNo", kScan},
    {"ScanKind3", "tessrin://scan/scanfield-orderno", kScan},
    {"ScanBeatsDownload", kPortal + "documents/download/scancode", kScan},
    // Download markers.
    {"DownloadMarker1", kPortal + "documents/download/42", kDownload},
    {"DownloadMarker2AnyCase", kPortal + "REPORTS/Export?month=3", kDownload},
    {"DownloadMarkers3And4", kPortal + "attachments/7?docname=offer", kDownload},
    {"DownloadMarker3Alone", kPortal + "attachments/7", kInApp},
    {"DownloadMarker4Alone", kPortal + "orders?docname=offer", kInApp},
    // Download extensions of the path's last segment.
    {"ExtensionAnyCase", kPortal + "files/report.PDF", kDownload},
    {"ExtensionSix", kPortal + "files/notes.Doc?v=2", kDownload},
    {"ExtensionOnlyInQuery", kPortal + "view?file=report.pdf", kInApp},
    {"ExtensionOnlyInFragment", kPortal + "view#report.pdf", kInApp},
    {"ExtensionNotListed", kPortal + "files/archive.zip", kInApp},
    {"ExtensionTrailingDot", kPortal + "files/report.", kInApp},
    {"ExtensionInEarlierSegment", kPortal + "files.pdf/view", kInApp},
    {"ExtensionLongerThanListed", kPortal + "files/report.pdfx", kInApp},
    // Handled in the application, also when the host is one the system would open.
    {"InAppLink", kPortal + "keepalive", kInApp},
    {"InAppBeatsExternalHost", "https://maps.example/portal/noop", kInApp},
    {"InAppOpaqueAboutBlank", "about:blank", kInApp},
    {"InAppJavascript", "javascript:void(0)", kInApp},
    // Hosts the system opens.
    {"ExternalHost1", "https://maps.example/route?to=depot", kSystem},
    {"ExternalHost2AnyCase", "https://STORE.Example/app/1", kSystem},
    {"ExternalHostInLongerHost", "https://www.maps.example.org/x", kSystem},
    // External links in host + path + query (no port, no scheme, no fragment).
    {"ExternalLinkHost", "https://help.tessrin.example/faq", kSystem},
    {"ExternalLinkLocalPortalIgnoresPort", kPortal + "external/info", kSystem},
    {"ExternalLinkAnyCase", "https://Parcel.Example/Track/123", kSystem},
    {"ExternalLinkInQuery", "https://other.example/?next=help.tessrin.example", kSystem},
    {"ExternalLinkOnlyInFragment", "https://other.example/#help.tessrin.example", kInApp},
    {"ExternalLinkNeedsHostAndPathJoined", "https://tessrin.example/privacy", kSystem},
    // Nothing special.
    {"PlainPortalPage", kPortal + "orders/15", kInApp},
    {"OpaqueMail", "mailto:someone@tessrin.example", kInApp},
};

class ClassifyLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(ClassifyLinkTest, GivesCodeAndFlagOnlyFalseForSystemLinks) {
    const LinkCase& c = GetParam();
    // Starts from the opposite of the expected flag, so a classifier that never writes it fails.
    bool indicator = c.code == kSystem;
    EXPECT_EQ(UrlRules::ClassifyLink(c.url, indicator), c.code) << c.url;
    EXPECT_EQ(indicator, c.code != kSystem) << c.url;
}

INSTANTIATE_TEST_SUITE_P(Rules, ClassifyLinkTest, testing::ValuesIn(kLinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

// A relative or malformed URL fails in the parse, before any rule, and leaves the flag alone; the
// page tests answer false for the same texts.
TEST(UrlRulesTest, RelativeOrMalformedUrlThrowsBeforeAnyTest) {
    const std::string bad[] = {
        "/portal/scan/return-a",
        "portal/documents/download/1",
        "",
        "scancode",
        "http://",
        "http://exa mple.example/",
        "http://[::1/x",
        "1tessrin:scanbatch:x",
        "tessrin:",
        "://maps.example/",
    };
    for (const auto& url : bad) {
        bool indicator = false;
        EXPECT_THROW(UrlRules::ClassifyLink(url, indicator), Platform::Error) << url;
        EXPECT_FALSE(indicator) << url;
        EXPECT_FALSE(UrlRules::IsPagePathA(url)) << url;
        EXPECT_FALSE(UrlRules::IsPagePathB(url)) << url;
    }
}

TEST(UrlRulesTest, ListsAreBuiltOnceInConfiguredOrder) {
    EXPECT_EQ(UrlRules::ExternalLinks().size(), 37u);
    EXPECT_EQ(UrlRules::SecondList().size(), 2u);
    EXPECT_EQ(UrlRules::ThirdList().size(), 8u);
    EXPECT_EQ(UrlRules::InAppLinks().size(), 6u);
    EXPECT_EQ(UrlRules::ReadyPageMarkers().size(), 4u);
    const std::vector<std::string> extensions = {Texts::DownloadExtension1, Texts::DownloadExtension2,
                                                 Texts::DownloadExtension3, Texts::DownloadExtension4,
                                                 Texts::DownloadExtension5, Texts::DownloadExtension6};
    EXPECT_EQ(UrlRules::DownloadExtensions(), extensions);
    EXPECT_EQ(UrlRules::DownloadMarker1(), Texts::DownloadMarkerText1);
    EXPECT_EQ(UrlRules::DownloadMarker4(), Texts::DownloadMarkerText4);
    EXPECT_EQ(&UrlRules::ExternalLinks(), &UrlRules::ExternalLinks());
}

TEST(UrlRulesTest, ListsTakeOverridesAppliedBeforeFirstUse) {
    // The lists are read at their first use in the process.
    if (TestSupport::RanInOwnProcess()) {
        return;
    }
    Texts::ApplyOverrides({{"ExternalLink5", "intranet.example/"}});
    bool indicator = true;
    EXPECT_EQ(UrlRules::ClassifyLink("https://intranet.example/news", indicator), UrlRules::kOpenInSystem);
    EXPECT_FALSE(indicator);
}

TEST(UrlRulesTest, PageUrlTestsCompareWholeTextsOrdinally) {
    EXPECT_TRUE(UrlRules::IsPageUrlC(kBase + Texts::PagePathC, kBase));
    EXPECT_FALSE(UrlRules::IsPageUrlC(kBase + Texts::PagePathC + "?x=1", kBase));
    EXPECT_FALSE(UrlRules::IsPageUrlC("HTTP://127.0.0.1:18080/PORTAL/ACCOUNT/VERIFY", kBase));
    EXPECT_TRUE(UrlRules::IsPageUrlD(kBase + Texts::PagePathD, kBase));
    EXPECT_FALSE(UrlRules::IsPageUrlD(kBase + Texts::PagePathC, kBase));
    EXPECT_FALSE(UrlRules::IsPageUrlC("", kBase));
}

TEST(UrlRulesTest, HasPageTestsLookForBasePlusPath) {
    EXPECT_TRUE(UrlRules::HasPageA(kBase + Texts::PagePathA + "?next=orders", kBase));
    EXPECT_FALSE(UrlRules::HasPageA("https://portal.tessrin.example" + Texts::PagePathA, kBase));
    EXPECT_TRUE(UrlRules::HasPageE(kBase + Texts::PagePathE, kBase));
    EXPECT_FALSE(UrlRules::HasPageE(kBase + Texts::PagePathG, kBase));
    EXPECT_TRUE(UrlRules::HasPageG(kBase + Texts::PagePathG + "#step2", kBase));
    EXPECT_TRUE(UrlRules::HasPageFOrB(kBase + Texts::PagePathF, kBase));
    EXPECT_TRUE(UrlRules::HasPageFOrB(kBase + Texts::PagePathB, kBase));
    EXPECT_FALSE(UrlRules::HasPageFOrB(kBase + Texts::PagePathA, kBase));
    EXPECT_FALSE(UrlRules::HasPageG("", kBase));
}

// The path tests compare the parsed path, lower-cased, with the configured path as it stands.
TEST(UrlRulesTest, PathTestsCompareLowerCasedPath) {
    EXPECT_TRUE(UrlRules::IsPagePathA("HTTP://127.0.0.1:18080/Portal/LOGIN?next=Orders#top"));
    EXPECT_FALSE(UrlRules::IsPagePathA("http://127.0.0.1:18080/portal/login/again"));
    EXPECT_TRUE(UrlRules::IsPagePathB("https://portal.tessrin.example/portal/logout"));
    EXPECT_FALSE(UrlRules::IsPagePathB("http://127.0.0.1:18080/portal/login"));
    EXPECT_FALSE(UrlRules::IsPagePathA("/portal/login"));
}

TEST(UrlRulesTest, ValueForMarkersCoversAllFourCombinations) {
    EXPECT_EQ(UrlRules::ValueForMarkers("https://portal.tessrin.example/portal/"), Texts::MarkerValueNeither);
    EXPECT_EQ(UrlRules::ValueForMarkers(kPortal), Texts::MarkerValueSecondOnly);
    EXPECT_EQ(UrlRules::ValueForMarkers("https://portal.tessrin.example/MOBILE/"),
              Texts::MarkerValueFirstOnly);
    EXPECT_EQ(UrlRules::ValueForMarkers("http://127.0.0.1:18080/Mobile/x"), Texts::MarkerValueBoth);
}

TEST(UrlRulesTest, ValueForHostTestsMarkersInOrder) {
    EXPECT_EQ(UrlRules::ValueForHost(kPortal), Texts::HostValue1);
    EXPECT_EQ(UrlRules::ValueForHost("https://PORTAL-TEST.tessrin.example/portal/"), Texts::HostValue2);
    EXPECT_EQ(UrlRules::ValueForHost("https://portal.tessrin.example/portal/"), Texts::HostValue3);
    // The first marker wins when a text carries several.
    EXPECT_EQ(UrlRules::ValueForHost("https://portal.tessrin.example/?via=127.0.0.1"), Texts::HostValue1);
    EXPECT_EQ(UrlRules::ValueForHost("https://elsewhere.example/"), std::string());
}

TEST(UrlRulesTest, StartPageUrlIsPlainConcatenation) {
    EXPECT_EQ(UrlRules::StartPageUrl(kBase), kBase + Texts::StartPagePath);
    EXPECT_EQ(UrlRules::StartPageUrl(""), Texts::StartPagePath);
}

TEST(UrlRulesTest, ReturnMarkerTestIsSuffixAndCaseSensitive) {
    EXPECT_TRUE(UrlRules::MatchesReturnMarker(kPortal + "x" + Texts::ReturnMarkerA1, Texts::ReturnMarkerA1));
    EXPECT_FALSE(UrlRules::MatchesReturnMarker(Texts::ReturnMarkerA1 + "x", Texts::ReturnMarkerA1));
    EXPECT_FALSE(UrlRules::MatchesReturnMarker(kBase, ""));
}

struct ParseCase {
    const char* name;
    std::string uri;
    std::map<std::string, std::string> expected;
};

const ParseCase kParseCases[] = {
    {"QueryPairs",
     kPortal + "attachments/7?docname=Offer%201.pdf&lang=de",
     {{"docname", "Offer%201.pdf"}, {"lang", "de"}}},
    {"NoPairs", kPortal + "orders/15", {}},
    {"QueryWithoutPairs", kPortal + "orders?all", {}},
    {"EmptyValue", kPortal + "orders?filter=&page=2", {{"filter", ""}, {"page", "2"}}},
    {"PathParameter", kPortal + "files;docname=a.pdf/view", {{"docname", "a.pdf/view"}}},
    {"FragmentIgnored", kPortal + "orders?page=2#docname=x", {{"page", "2"}}},
    {"DuplicateKeepsFirst", kPortal + "x?docname=first&docname=second", {{"docname", "first"}}},
    {"OpaqueUri", "tessrin:scan?field=orderno", {{"field", "orderno"}}},
};

class QueryStringParserTest : public testing::TestWithParam<ParseCase> {};

TEST_P(QueryStringParserTest, ParsesPathAndQueryPairs) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(QueryStringParser::Parse(Platform::Uri(c.uri)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, QueryStringParserTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(QueryStringParserLimitsTest, VeryLongQueryParsesWithoutExhaustingTheStack) {
    const std::string value(500'000, 'b');
    const auto pairs = QueryStringParser::Parse(Platform::Uri(kPortal + "x?docname=" + value + "&lang=de"));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs.at("docname").size(), value.size());
}

}  // namespace
}  // namespace Tessrin::IOS
