// The base URLs and the paths appended to them are separate texts: every environment's base URL must
// be an origin and every path absolute, or the two kinds of page test (path compared, base + path
// searched) disagree and the app builds URLs such as "host:18080login".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"
#include "resources/Texts.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS {
namespace {

struct Named {
    const char* name;
    const std::string* text;
};

#define NAMED(text)         \
    Named {                 \
#text, &Texts::text \
    }

// Every base URL a path is appended to: the environments and the back-end rows that mirror them.
std::vector<Named> BaseUrls() {
    return {NAMED(BaseUrlEnvironment0),  NAMED(BaseUrlEnvironment1),  NAMED(BaseUrlEnvironment2),
            NAMED(RegistrationBaseUrl0), NAMED(RegistrationBaseUrl1), NAMED(RegistrationBaseUrl2)};
}

// Every text the app appends to a base URL.
std::vector<Named> AppendedPaths() {
    return {NAMED(PagePathA),
            NAMED(PagePathB),
            NAMED(PagePathC),
            NAMED(PagePathD),
            NAMED(PagePathE),
            NAMED(PagePathF),
            NAMED(PagePathG),
            NAMED(StartPagePath),
            NAMED(StartPageHeaderPath),
            NAMED(HandOverPath),
            NAMED(PortalRedirectPath),
            NAMED(ReturnPagePathA),
            NAMED(ReturnPagePathB),
            NAMED(ScanResultPath),
            NAMED(TokenPath),
            NAMED(RegistrationPath),
            NAMED(PairPath)};
}

#undef NAMED

std::string PathOf(const std::string& text) {
    return text.substr(0, text.find_first_of("?#"));
}

TEST(PortalUrlTextsTest, EveryBaseUrlIsAnOriginWithoutPathOrTrailingSlash) {
    for (const auto& base : BaseUrls()) {
        SCOPED_TRACE(base.name);
        ASSERT_NO_THROW(Platform::Uri{*base.text}) << *base.text;
        const Platform::Uri uri(*base.text);
        EXPECT_FALSE(uri.Host().empty());
        EXPECT_FALSE(base.text->ends_with('/')) << *base.text;
        // An origin: nothing after the authority.
        EXPECT_EQ(base.text->find_first_of("/?#", base.text->find("://") + 3), std::string::npos)
            << *base.text;
        EXPECT_TRUE(uri.Query().empty() && uri.Fragment().empty()) << *base.text;
    }
}

TEST(PortalUrlTextsTest, EveryPathAppendedToEveryBaseUrlParsesToThatPath) {
    for (const auto& base : BaseUrls()) {
        for (const auto& path : AppendedPaths()) {
            SCOPED_TRACE(std::string(base.name) + " + " + path.name);
            ASSERT_TRUE(path.text->starts_with('/')) << *path.text;
            const std::string url = *base.text + *path.text;
            ASSERT_NO_THROW(Platform::Uri{url}) << url;
            EXPECT_EQ(Platform::Uri(url).AbsolutePath(), PathOf(*path.text)) << url;
        }
    }
}

// The request handler finds a page by base + path; the page flows by its path. Both must agree.
TEST(PortalUrlTextsTest, PathAndBaseUrlPageTestsAgreeInEveryEnvironment) {
    for (const auto& base : BaseUrls()) {
        SCOPED_TRACE(base.name);
        const std::string& b = *base.text;
        EXPECT_TRUE(UrlRules::IsPagePathA(b + Texts::PagePathA));
        EXPECT_TRUE(UrlRules::IsPagePathB(b + Texts::PagePathB));
        EXPECT_TRUE(UrlRules::HasPageA(b + Texts::PagePathA, b));
        EXPECT_TRUE(UrlRules::HasPageFOrB(b + Texts::PagePathB, b));
        EXPECT_TRUE(UrlRules::HasPageFOrB(b + Texts::PagePathF, b));
        EXPECT_TRUE(UrlRules::HasPageE(b + Texts::PagePathE, b));
        EXPECT_TRUE(UrlRules::HasPageG(b + Texts::PagePathG, b));
        EXPECT_TRUE(UrlRules::IsPageUrlC(b + Texts::PagePathC, b));
        EXPECT_TRUE(UrlRules::IsPageUrlD(b + Texts::PagePathD, b));
        ASSERT_NO_THROW(Platform::Uri{UrlRules::StartPageUrl(b)});
        EXPECT_EQ(Platform::Uri(UrlRules::StartPageUrl(b)).AbsolutePath(), Texts::StartPagePath);
    }
}

// The location rows are found by the environment's base URL, exactly.
TEST(PortalUrlTextsTest, LocationRowsAreKeyedByTheEnvironmentBaseUrls) {
    EXPECT_EQ(Texts::LocationMatchUrl1, Texts::BaseUrlEnvironment0);
    EXPECT_EQ(Texts::LocationMatchUrl2, Texts::BaseUrlEnvironment1);
    EXPECT_EQ(Texts::LocationMatchUrl3, Texts::BaseUrlEnvironment2);
}

// Registration goes to the back end of the same environment.
TEST(PortalUrlTextsTest, RegistrationBaseUrlsMirrorTheEnvironments) {
    EXPECT_EQ(Texts::RegistrationBaseUrl0, Texts::BaseUrlEnvironment0);
    EXPECT_EQ(Texts::RegistrationBaseUrl1, Texts::BaseUrlEnvironment1);
    EXPECT_EQ(Texts::RegistrationBaseUrl2, Texts::BaseUrlEnvironment2);
}

}  // namespace
}  // namespace Tessrin::IOS
