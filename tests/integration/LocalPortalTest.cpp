#include "tools/local-portal/LocalPortal.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/BoundedJson.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/ApiService.h"
#include "services/AppSecrets.h"
#include "tests/support/PdfReader.h"
#include "tools/local-portal/PortalExchange.h"
#include "web/UrlRules.h"

namespace Tessrin::Tools {
namespace {

using IOS::Texts;
using IOS::UrlRules;

// A reply of a megabyte takes a sanitizer build on a loaded machine seconds to make and send: the
// client waits far longer than the library's five seconds, and a portal that stops answering still
// fails the test within the test run's limit.
constexpr std::chrono::seconds kClientLimit{60};

// The portal on a free loopback port with the build's texts, served from a thread for one test.
class LocalPortalTest : public ::testing::Test {
protected:
    LocalPortalTest() : portal(PortalTexts::FromBuild(), Texts::BaseUrlEnvironment0, 0, 5) {
        EXPECT_TRUE(portal.Bind());
        thread = std::thread([this] { portal.Run(); });
        client = std::make_unique<httplib::Client>(LocalPortal::kHost, portal.Port());
        client->set_read_timeout(kClientLimit);
        client->set_write_timeout(kClientLimit);
        // Serving before the test starts: a stop that races the server's start can leave it in accept().
        for (int i = 0; i < 400 && !client->Get(LocalPortal::kRecordedPath); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        client->Delete(LocalPortal::kRecordedPath);
    }
    ~LocalPortalTest() override {
        portal.Stop();
        thread.join();
    }

    nlohmann::json Recorded() { return nlohmann::json::parse(client->Get(LocalPortal::kRecordedPath)->body); }

    httplib::Headers Bearer(const std::string& token) {
        return {{"Authorization", Texts::AuthorizationPrefix + token}};
    }

    LocalPortal portal;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
};

// The portal's links must be what the app's own rules recognise, group by group.
TEST_F(LocalPortalTest, EveryPageRequestLinkIsClassifiedAsItsGroupSays) {
    const std::map<std::string, int> expected = {
        {"Scan requests", UrlRules::kScan},
        {"Downloads", UrlRules::kDownload},
        {"Return pages of the next scan", UrlRules::kReturnUrl},
        {"Links for the system", UrlRules::kOpenInSystem},
        {"In-app links", UrlRules::kHandledInApp},
    };
    std::map<std::string, int> seen;
    for (const auto& link : portal.Links().PageRequests()) {
        const auto code = expected.find(link.group);
        if (code == expected.end()) {
            continue;
        }
        ++seen[link.group];
        bool indicator = true;
        int actual = -1;
        EXPECT_NO_THROW(actual = UrlRules::ClassifyLink(link.url, indicator)) << link.url;
        EXPECT_EQ(actual, code->second) << link.label << " " << link.url;
    }
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(LocalPortalTest, StartPageIsServedAtTheAppsStartPageUrlWithItsLinks) {
    const std::string url = UrlRules::StartPageUrl(portal.BaseUrl());
    ASSERT_TRUE(url.starts_with(portal.BaseUrl()));
    const auto page = client->Get(url.substr(url.find('/', std::string("http://").size())));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<h1>Tessrin local portal</h1>"), std::string::npos);
    for (const auto& link : portal.Links().PageRequests()) {
        EXPECT_NE(page->body.find(PortalPages::EscapeHtml(link.url)), std::string::npos) << link.url;
    }
    EXPECT_EQ(client->Get("/")->get_header_value("Location"), url);
}

// The app has no address bar: the start page is the way to the portal's test pages, and each is there.
TEST_F(LocalPortalTest, StartPageLinksEveryTestPageAndEachIsServed) {
    const auto start = client->Get(portal.Links().StartPagePath());
    ASSERT_TRUE(start);
    const auto links = portal.Links().TestPages();
    std::map<std::string, int> groups;
    for (const auto& link : links) {
        ++groups[link.group];
        EXPECT_NE(start->body.find("href=\"" + PortalPages::EscapeHtml(link.url) + "\""), std::string::npos)
            << link.url;
        ASSERT_TRUE(link.url.starts_with(portal.Links().Origin() + "/")) << link.url;
        const auto page = client->Get(link.url.substr(portal.Links().Origin().size()));
        ASSERT_TRUE(page) << link.url;
        EXPECT_EQ(page->status, 200) << link.url;
        // And the way back from it (the exchanges and update offers are the start page itself).
        if (link.url.starts_with(portal.Links().StartPageUrl() + "?")) {
            continue;
        }
        EXPECT_NE(page->body.find(PortalPages::BackLink(portal.Links().BasePath())), std::string::npos)
            << link.url;
    }
    EXPECT_EQ(groups.size(), 4U) << "scans, exchanges, updates, more pages";
}

// A link is labelled by what it does, never by the name of the app's text it was made from.
TEST_F(LocalPortalTest, NoLinkIsLabelledWithATextName) {
    const auto& links = portal.Links();
    for (const auto& group : {links.PageRequests(), links.Pages(), links.TestPages(), links.Documents()}) {
        for (const auto& link : group) {
            for (const auto& [name, value] : portal.Texts().All()) {
                EXPECT_EQ(link.label.find(name), std::string::npos) << link.label << " names " << name;
            }
        }
    }
}

// A test link whose page a running app cannot act on says how to reach it; the result-page scan links to
// the one kind of scan whose value opens the result page (a batch scan).
TEST_F(LocalPortalTest, TestLinksDoWhatTheySayOrSayHowToReachIt) {
    const auto start = client->Get(portal.Links().StartPagePath());
    ASSERT_TRUE(start);
    int updates = 0;
    for (const auto& link : portal.Links().TestPages()) {
        if (link.label.starts_with("Update: ")) {
            ++updates;
            const std::string home = portal.Links().StartPagePath() + "?update=" + link.label.substr(8);
            EXPECT_EQ(link.url, portal.Links().Origin() + home);
            EXPECT_NE(link.note.find("--portal-home '" + home + "'"), std::string::npos) << link.note;
            EXPECT_NE(link.note.find("--home '" + home + "'"), std::string::npos) << link.note;
            EXPECT_NE(start->body.find(PortalPages::EscapeHtml(link.note)), std::string::npos) << link.note;
        }
        if (link.label == "Scan to a result page") {
            const auto page = client->Get(link.url.substr(portal.Links().Origin().size()));
            ASSERT_TRUE(page);
            EXPECT_NE(
                page->body.find("href=\"tessrin:" + PortalPages::EscapeHtml(Texts::ScanKindText2) + "\""),
                std::string::npos)
                << "not a batch scan";
            EXPECT_NE(page->body.find("= " + PortalPages::JsLiteral(Texts::UrlResultTarget) + ";"),
                      std::string::npos)
                << "not the result-page target";
        }
    }
    EXPECT_EQ(updates, 2);
}

// A home of a script's choosing takes the start page's place for visitors of the origin.
TEST(LocalPortalHomeTest, OriginSendsVisitorsToTheHomeWhenOneIsSet) {
    LocalPortal portal(PortalTexts::FromBuild(), Texts::BaseUrlEnvironment0, 0, 5);
    portal.SetHome("/portal/start?exchange=confirm");
    ASSERT_TRUE(portal.Bind());
    std::thread thread([&portal] { portal.Run(); });
    httplib::Client client(LocalPortal::kHost, portal.Port());
    httplib::Result reply = client.Get("/");
    for (int i = 0; i < 400 && !reply; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reply = client.Get("/");
    }
    portal.Stop();
    thread.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->get_header_value("Location"), portal.BaseUrl() + "/portal/start?exchange=confirm");
}

TEST_F(LocalPortalTest, QueryValuesCannotBreakOutOfThePageScript) {
    const auto page =
        client->Get(portal.Links().StartPagePath() +
                    "?value1=%3C%2Fscript%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E&mode=%22%29%3B");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("</script><script>alert(1)"), std::string::npos);
    EXPECT_EQ(PortalPages::JsLiteral("</script>\"\n\u2028"), R"("<\/script>\"\n\u2028")");
}

// Each script form the texts may take is answered by the page; other forms are reported at start.
TEST(PortalPagesTest, ScriptTextsBecomePageGlobalsElementsOrReceivers) {
    const PortalTexts texts({{"ScannerTypeScript", "window.portal.scannerType()"},
                             {"ScanTargetScript", "portal.scanTarget;"},
                             {"StartModeScript", "document.getElementById('start-mode').value"},
                             {"PageValueScript2", "localStorage.getItem('first')"},
                             {"PageValueScript3", "[1,2].join()"},
                             {"PageCallbackScriptPrefix", "portal.receive('"},
                             {"UserAgentScript", "navigator.userAgent"},
                             {"KitScannerType", "1"}});
    const PortalLinks links(texts, "http://127.0.0.1:1/portal/");
    const PortalPages pages(texts, links);
    using Holder = PortalPages::Holder;
    struct Expected {
        std::string path;
        Holder holder;
        bool isFunction;
        bool receives;
        std::string value;
    };
    const std::map<std::string, Expected> expected = {
        {"ScannerTypeScript", {"window.portal.scannerType", Holder::Global, true, false, "1"}},
        {"ScanTargetScript", {"portal.scanTarget", Holder::Global, false, false, "page"}},
        {"StartModeScript", {"start-mode", Holder::Element, false, false, "off"}},
        {"PageValueScript2", {"first", Holder::Storage, false, false, "local-value-1"}},
        {"PageCallbackScriptPrefix", {"portal.receive", Holder::Global, true, true, ""}},
    };
    const auto bindings = pages.Bindings({{"scanner", "kit"}, {"mode", "off"}});
    ASSERT_EQ(bindings.size(), expected.size());
    for (const auto& binding : bindings) {
        const auto& want = expected.at(binding.textName);
        EXPECT_EQ(binding.path, want.path) << binding.textName;
        EXPECT_EQ(binding.holder, want.holder) << binding.textName;
        EXPECT_EQ(binding.isFunction, want.isFunction) << binding.textName;
        EXPECT_EQ(binding.receivesValues, want.receives) << binding.textName;
        EXPECT_EQ(binding.value, want.value) << binding.textName;
    }
    EXPECT_EQ(pages.UnboundScripts(), std::vector<std::string>{"PageValueScript3"});
    EXPECT_NE(pages.StartPage({{"mode", "off"}}).find(R"(<input type="hidden" id="start-mode" value="off">)"),
              std::string::npos);
}

TEST_F(LocalPortalTest, DocumentsAreWholeFilesOfTheirType) {
    struct Case {
        std::string path;
        std::string contentType;
        std::string head;
        std::string tail;
    };
    const std::string documents = portal.Links().BasePath() + "documents/";
    const Case cases[] = {
        {documents + "sample.pdf", "application/pdf", "%PDF-", "%%EOF\n"},
        {documents + "sample.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8),
         std::string("IEND\xae\x42\x60\x82", 8)},
    };
    for (const auto& c : cases) {
        const auto reply = client->Get(c.path);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, 200) << c.path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), c.contentType) << c.path;
        EXPECT_TRUE(reply->body.starts_with(c.head)) << c.path;
        EXPECT_TRUE(reply->body.ends_with(c.tail)) << c.path;
    }
}

// The conversion answers a PDF that another project's reader takes for one page naming the source; a
// request without a source is refused. Text from the request that is not plain ASCII cannot break it.
TEST_F(LocalPortalTest, TheConversionAnswersAOnePagePdfNamingItsSource) {
    const std::string convert = portal.Links().BasePath() + "convert";
    const struct {
        std::string source;
        std::string shown;
    } cases[] = {
        {"http://127.0.0.1/portal/documents/Report (final).doc", "Report (final).doc"},
        {"http://127.0.0.1/portal/documents/caf\xC3\xA9\xFF\x01.doc?x=1", "caf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto reply = client->Get(convert, {{"source", c.source}}, httplib::Headers{});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/pdf");
        const std::string path = testing::TempDir() + "converted.pdf";
        std::ofstream(path, std::ios::binary) << reply->body;
        EXPECT_EQ(TestSupport::PdfReader::Pages(path), 1);
        const std::string text = TestSupport::PdfReader::Text(path);
        EXPECT_NE(text.find("Converted document: " + c.shown), std::string::npos) << text;
        std::filesystem::remove(path);
    }
    const auto missing = client->Get(convert);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);
}

TEST_F(LocalPortalTest, BackEndAcceptsOnlyTheIssuedTokenAndRecordsBodies) {
    const auto token = client->Post(Texts::TokenPath, "grant=x", Texts::TokenRequestContentType);
    ASSERT_TRUE(token);
    EXPECT_EQ(nlohmann::json::parse(token->body).at(Texts::TokenJsonKey), LocalPortal::kIssuedToken);

    struct Case {
        std::string path;
        std::string token;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {Texts::RegistrationPath, LocalPortal::kIssuedToken, R"({"channel":"c"})", 200},
        {Texts::RegistrationPath, "", R"({"channel":"c"})", 401},
        {Texts::PairPath, "other", R"({"first":"a"})", 401},
        {Texts::PairPath, LocalPortal::kIssuedToken, "not json", 400},
        {"/location/upload", LocalPortal::kIssuedToken, R"({"value":"a\"b"})", 200},
    };
    for (const auto& c : cases) {
        const auto reply = client->Post(c.path, Bearer(c.token), c.body, Texts::ApiContentType);
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->status, c.status) << c.path << " " << c.token;
    }
    // Five kept: the token request has dropped out.
    const auto recorded = Recorded();
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded.front().at("path"), Texts::RegistrationPath);
    EXPECT_EQ(recorded.back().at("body"), R"({"value":"a\"b"})");
    EXPECT_EQ(recorded.back().at("authorization"), Texts::AuthorizationPrefix + LocalPortal::kIssuedToken);

    EXPECT_EQ(client->Delete(LocalPortal::kRecordedPath)->status, 204);
    EXPECT_TRUE(Recorded().empty());
}

// Nesting from outside must not exhaust the portal's stack (its logs copy and print what they keep):
// bodies nested deeper than the app's own bound are refused like any other bad body.
TEST_F(LocalPortalTest, DeeplyNestedBodiesAreRefusedAndThePortalKeepsServing) {
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + "1" + std::string(depth, ']');
    };
    const std::string deep = nested(500000);
    const struct {
        std::string path;
        std::string body;
        int status;
    } cases[] = {{Texts::TokenPath, deep, 200},
                 {Texts::RegistrationPath, deep, 400},
                 {Texts::PairPath, deep, 400},
                 {"/location/upload", deep, 400},
                 {Texts::PairPath, nested(Platform::BoundedJson::kMaxDepth - 1), 200}};
    // Each log is read while it holds the body just sent, and only that one: a reply of about a
    // megabyte, however many bodies were sent.
    for (const auto& c : cases) {
        const auto reply =
            client->Post(c.path, Bearer(LocalPortal::kIssuedToken), c.body, Texts::ApiContentType);
        ASSERT_TRUE(reply) << c.path << ": the portal stopped answering";
        EXPECT_EQ(reply->status, c.status) << c.path;
        for (const char* log :
             {LocalPortal::kRecordedPath, LocalPortal::kRegistrationsPath, LocalPortal::kLocationsPath}) {
            const auto logged = client->Get(log);
            ASSERT_TRUE(logged) << c.path << " then " << log;
            EXPECT_EQ(logged->status, 200) << c.path << " then " << log;
        }
        ASSERT_TRUE(client->Delete(LocalPortal::kRecordedPath));
    }
}

// The app's own back-end client against the portal: the token it gets opens the registration.
TEST_F(LocalPortalTest, AppGetsTheTokenOfThePortal) {
    Platform::Sim::SimWorld world;
    IOS::AppSecrets::Override(IOS::AppSecrets::kTokenRequestBody, "grant=local");
    EXPECT_EQ(IOS::ApiService::GetToken(portal.BaseUrl()), LocalPortal::kIssuedToken);
    EXPECT_EQ(Recorded().back().at("body"), "grant=local");
}

TEST(LocalPortalPortTest, TextsNamingThePortalFollowAnotherPort) {
    const PortalTexts texts({{"BaseUrlEnvironment0", "http://127.0.0.1:18080"},
                             {"LocationTokenUrl1", "http://127.0.0.1:18080/location/token"},
                             {"LocationTokenUrl2", "https://location-test.tessrin.example/oauth/token"},
                             {"StartPagePath", "/portal/start"}});
    LocalPortal portal(texts, "http://127.0.0.1:18080", 0);
    ASSERT_TRUE(portal.Bind());
    const std::string origin = "http://127.0.0.1:" + std::to_string(portal.Port());
    EXPECT_EQ(portal.BaseUrl(), origin);
    // The pages live in the start page's folder.
    EXPECT_EQ(portal.Links().BasePath(), "/portal/");
    EXPECT_EQ(portal.Links().StartPageUrl(), origin + "/portal/start");
    EXPECT_EQ(
        portal.TextOverridesForPort(),
        (nlohmann::json{{"BaseUrlEnvironment0", origin}, {"LocationTokenUrl1", origin + "/location/token"}}));
}

// The back end keeps what the app uploads, so a run can be checked against it.
TEST_F(LocalPortalTest, LocationUploadsAreKeptUntilCleared) {
    const std::string body = IOS::ApiService::LocationBody("device \"7\"", "52,1", "4.3");
    const httplib::Headers bearer{{"Authorization", Texts::AuthorizationPrefix + LocalPortal::kIssuedToken}};
    ASSERT_EQ(client->Post("/location/upload", bearer, body, Texts::ApiContentType)->status, 200);
    ASSERT_EQ(client->Post("/location/upload", {}, body, Texts::ApiContentType)->status, 401);
    const auto kept = nlohmann::json::parse(client->Get(LocalPortal::kLocationsPath)->body);
    ASSERT_EQ(kept.at("uploads").size(), 1U);
    EXPECT_EQ(kept["uploads"][0], nlohmann::json::parse(body));
    EXPECT_EQ(client->Delete(LocalPortal::kLocationsPath)->status, 204);
    EXPECT_TRUE(nlohmann::json::parse(client->Get(LocalPortal::kLocationsPath)->body)["uploads"].empty());
}

TEST_F(LocalPortalTest, PagesCarryTheExchangeWithItsValueAsOneLiteral) {
    const auto page = client->Get(portal.Links().StartPageUrl().substr(portal.Links().Origin().size()));
    ASSERT_TRUE(page);
    const std::string& html = page->body;
    const auto script = html.find("var hostile = ");
    ASSERT_NE(script, std::string::npos);
    // The value cannot end the script early: no raw closing tag, line break or U+2028 in it.
    const std::string line = html.substr(script, html.find('\n', script) - script);
    EXPECT_EQ(line.find("</script>"), std::string::npos);
    EXPECT_EQ(line.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_NE(line.find(R"(\u2028<\/script>)"), std::string::npos);
    EXPECT_LT(script, html.rfind("</body>"));
    EXPECT_EQ(
        client->Post(PortalExchange::kReceivedPath, R"({"name":"x","args":[]})", "application/json")->status,
        204);
}

}  // namespace
}  // namespace Tessrin::Tools
