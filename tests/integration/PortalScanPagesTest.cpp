// The local portal's scan pages against the app's own texts and URL rules: each page's request is a
// scan request of its own kind, the page answers the scanner type and target the query asks for, and
// defines every function the app's result scripts call.
#include "tools/local-portal/PortalScanPages.h"

#include <gtest/gtest.h>

#include "resources/Texts.h"
#include "web/UrlRules.h"

namespace Tessrin::Tools {
namespace {

using IOS::Texts;
using IOS::UrlRules;

// Requests built in memory go straight into the portal's scan pages, and the returned HTML is
// searched for what the app relies on, with no server or socket involved. Query values go into the
// params map rather than the path, because no HTTP parsing happens here to split them off. The
// fixture holds one set of texts and the pages built from it, and its helper turns a request into
// a page body. Expectations come from the app's own Texts and UrlRules, so a portal that drifts
// from the app fails here.
httplib::Request Get(const std::string& path, const httplib::Params& params = {}) {
    httplib::Request request;
    request.method = "GET";
    request.path = path;
    request.params = params;
    return request;
}

// The members initialise in declaration order, so texts has to stay above pages, whose constructor
// takes it.
class PortalScanPagesTest : public ::testing::Test {
protected:
    // Fails the test when no page claims the path, so a path that is meant to be refused has to
    // call pages.Serve directly.
    std::string Serve(const httplib::Request& request) {
        httplib::Response response;
        EXPECT_TRUE(pages.Serve(request, response)) << request.path;
        return response.body;
    }

    const PortalTexts texts = PortalTexts::FromBuild();
    const PortalScanPages pages{texts, "/portal/"};
};

TEST_F(PortalScanPagesTest, EachPagesRequestIsAScanOfItsOwnKind) {
    const struct {
        const char* kind;
        // A reference, not a copy: the check below compares addresses to tell which of the three
        // kind texts belongs to the row.
        const std::string& own;
    } cases[] = {
        {"code", Texts::ScanKindText1}, {"batch", Texts::ScanKindText2}, {"field", Texts::ScanKindText3}};
    for (const auto& c : cases) {
        const std::string url = pages.RequestUrl(c.kind);
        bool indicator = false;
        EXPECT_EQ(UrlRules::ClassifyLink(url, indicator), UrlRules::kScan) << url;
        for (const auto* kind : {&Texts::ScanKindText1, &Texts::ScanKindText2, &Texts::ScanKindText3}) {
            // Both directions at once: for "code" the URL has to contain ScanKindText1 and neither
            // of the other two.
            EXPECT_EQ(url.find(*kind) != std::string::npos, kind == &c.own) << url << " names " << *kind;
        }
        EXPECT_NE(Serve(Get("/portal/scan/" + std::string(c.kind))).find(url), std::string::npos);
    }
}

TEST_F(PortalScanPagesTest, PageAnswersTheScannerAndTargetAskedForAndDefinesEveryResultFunction) {
    const std::string kit = Serve(Get("/portal/scan/code", {{"scanner", "kit"}, {"target", "url"}}));
    EXPECT_NE(kit.find("window[\"tessrinScannerType\"] = \"" + Texts::KitScannerType + "\""),
              std::string::npos);
    EXPECT_NE(kit.find("window[\"tessrinScanTarget\"] = \"" + Texts::UrlResultTarget + "\""),
              std::string::npos);
    const std::string camera = Serve(Get("/portal/scan/batch"));
    EXPECT_NE(camera.find("window[\"tessrinScannerType\"] = \"camera\""), std::string::npos);
    for (const auto* prefix : {&Texts::ScanKind1ScriptPrefix, &Texts::ScanKind2ScriptPrefix,
                               &Texts::ScanKind3ScriptPrefix, &Texts::ScanParameterScriptPrefix}) {
        // Cuts the call prefix at its parenthesis to leave the bare function name: a prefix like
        // show( would give show.
        const std::string name = prefix->substr(0, prefix->find('('));
        EXPECT_NE(camera.find("window[\"" + name + "\"] = function"), std::string::npos) << name;
    }
    EXPECT_EQ(camera.find("addEventListener('load'"), std::string::npos) << "only ?auto=1 scans at once";
}

TEST_F(PortalScanPagesTest, ResultPagesShowTheirCodeAsText) {
    const std::string hostile = "<script>alert(1)</script>";
    // The same markup arrives by both routes, as a query value and as the tail of the path.
    const httplib::Request cases[] = {
        Get("/portal/scan/result", {{"code", hostile}}),
        Get(Texts::ReturnPagePathA + hostile),
        Get(Texts::ReturnPagePathB + hostile),
        Get("/portal/scan/received", {{"kind", "code"}, {"value", hostile}}),
    };
    for (const auto& request : cases) {
        const std::string page = Serve(request);
        EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << request.path;
        // The escaped form alone would not prove enough, since a page could also repeat the raw
        // text elsewhere.
        EXPECT_EQ(page.find(hostile), std::string::npos) << request.path;
    }
    httplib::Response response;
    EXPECT_FALSE(pages.Serve(Get("/portal/scan/elsewhere"), response));
    EXPECT_FALSE(pages.Serve(Get("/portal/news"), response));
}

}  // namespace
}  // namespace Tessrin::Tools
