// The page requests and the page script exchange of the whole app on the desktop backend: the app
// starts on a page of the local portal that acts once loaded (?exchange=<step>, see PortalExchange)
// and the test reads what the app did (its console) and what reached the page (the portal's log).
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tools/local-portal/LocalPortal.h"
#include "tools/local-portal/PortalExchange.h"

namespace {

using Tessrin::IOS::Texts;
using Tessrin::Tools::PortalExchange;

class PageExchangeE2ETest : public E2E::AppRunFixture {
protected:
    // The app's first page (the base URL, the portal's origin) sends it on to home; the app runs until
    // its watch is met (exit code 0) or 30 seconds have passed.
    int RunOn(const std::string& home, std::vector<std::string> watch,
              const std::vector<std::string>& environment = {}) {
        StartPortal({"--home", home});
        watch.insert(watch.begin(), {"--run-for", E2E::Patience::Argument(30)});
        return RunApp(watch, {}, environment);
    }

    // The requests the portal kept, oldest first.
    nlohmann::json Recorded() const {
        httplib::Client client("127.0.0.1", LocalPortalPort());
        const auto reply = client.Get(Tessrin::Tools::LocalPortal::kRecordedPath);
        return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json::array();
    }

    // What the page reported: each entry { name, args } it posted to /__received.
    std::vector<nlohmann::json> Received() const {
        std::vector<nlohmann::json> entries;
        for (const auto& request : Recorded()) {
            if (request.value("path", "") == PortalExchange::kReceivedPath &&
                request.value("method", "") == "POST") {
                entries.push_back(nlohmann::json::parse(request.value("body", ""), nullptr, false));
            }
        }
        return entries;
    }

    std::vector<nlohmann::json> ReceivedNamed(const std::string& name) const {
        std::vector<nlohmann::json> named;
        for (const auto& entry : Received()) {
            if (entry.is_object() && entry.value("name", "") == name) {
                named.push_back(entry);
            }
        }
        return named;
    }

    bool Printed(const std::string& line) const {
        const auto output = AppOutput();
        return std::find(output.begin(), output.end(), line) != output.end();
    }

    // The app's answer to the navigation decision for url ("allow" or "cancel"), from its trace.
    std::string DecisionFor(const std::string& url) const {
        std::string id;
        std::string answer;
        for (const auto& line : AppOutput()) {
            std::istringstream words(line);
            std::string kind, number, rest;
            words >> kind >> number;
            std::getline(words >> std::ws, rest);
            if (kind == "decision-asked" && rest == url) {
                id = number;
            } else if (kind == "decision-answered" && !id.empty() && number == id) {
                answer = rest;
            }
        }
        return answer;
    }
};

TEST_F(PageExchangeE2ETest, SystemLinkIsCancelledAndHandedToTheSystem) {
    ASSERT_EQ(RunOn("/portal/start?exchange=system", {"--until-url", "exchanged=system"},
                    {"TESSRIN_RECORD_SYSTEM_LINKS=1", "TESSRIN_TRACE_DECISIONS=1"}),
              0)
        << "the page did not go on after the system link";
    EXPECT_EQ(DecisionFor(Texts::SystemLinkText1), "cancel");
    EXPECT_TRUE(Printed("System link recorded: " + Texts::SystemLinkText1)) << "not handed to the system";
}

TEST_F(PageExchangeE2ETest, FormPostIsDispatchedAndReachesThePortal) {
    ASSERT_EQ(RunOn("/portal/start?exchange=form", {"--until-url", "/portal/forms/submit"},
                    {"TESSRIN_TRACE_DECISIONS=1"}),
              0)
        << "the form's answer page was not shown";
    EXPECT_EQ(DecisionFor("http://127.0.0.1:" + std::to_string(LocalPortalPort()) + "/portal/forms/submit"),
              "allow");
    bool posted = false;
    for (const auto& request : Recorded()) {
        posted |= request.value("method", "") == "POST" &&
                  request.value("path", "") == "/portal/forms/submit" &&
                  request.value("body", "").find("note=hello") != std::string::npos;
    }
    EXPECT_TRUE(posted) << Recorded().dump(1);
}

// The value travels percent-encoded in the callback URL's query, after a quote and a backslash that the
// engine keeps as they are in the path; the app hands the page back the URL as the engine gave it,
// lower-cased, as a script literal. The page must get exactly that text, and from it the value with
// its quotes, backslash, line breaks, U+2028 and closing script tag.
TEST_F(PageExchangeE2ETest, PageCallbackValueArrivesInThePageIntact) {
    ASSERT_EQ(RunOn("/portal/start?exchange=callback", {"--until-url", "exchanged=callback"}), 0)
        << "no callback reached the page";
    const auto expected = ReceivedNamed("expected");
    ASSERT_EQ(expected.size(), 1U);
    const std::string url = expected.front()["args"][0].get<std::string>();
    EXPECT_TRUE(url.starts_with(Texts::PageCallbackUrlPrefix + "q'\\?value=")) << url;

    const auto callbacks = ReceivedNamed("window.tessrinPageCallback");
    ASSERT_EQ(callbacks.size(), 1U);
    EXPECT_EQ(callbacks.front()["args"], nlohmann::json::array({url}));
    const auto check = ReceivedNamed("callback");
    ASSERT_EQ(check.size(), 1U);
    EXPECT_EQ(check.front()["args"], nlohmann::json::array({true, PortalExchange::kHostileValue}));
}

// The page functions the app calls act as the user's own action, as on the phone: one that opens a
// window gets it, and the app keeps it in its own web view, so the portal sees the window's request.
// A page callback: the page's callback opens the step's end as a new window.
TEST_F(PageExchangeE2ETest, PageCallbackMayOpenAWindow) {
    ASSERT_EQ(RunOn("/portal/start?exchange=callback-window", {"--until-url", "exchanged=callback-window"}),
              0)
        << "the window the page's callback opened was not shown";
    const auto check = ReceivedNamed("callback");
    ASSERT_EQ(check.size(), 1U);
    EXPECT_EQ(check.front()["args"], nlohmann::json::array({true, PortalExchange::kHostileValue}));
}

// A scan hand-back: the scan page's result function opens the page that reports the value.
TEST_F(PageExchangeE2ETest, ScanHandBackMayOpenAWindow) {
    const std::string codes = std::string(TESSRIN_RESOURCES_DIR) + "/codes/";
    ASSERT_EQ(RunOn("/portal/scan/code?report=1&window=1&auto=1", {"--until-url", "/portal/scan/received"},
                    {"TESSRIN_CAMERA_SOURCE=" + codes + "ean13.png"}),
              0)
        << "the window the hand-back opened was not shown";
    bool opened = false;
    for (const auto& request : Recorded()) {
        opened |= request.value("path", "") == "/portal/scan/received" &&
                  request.value("query", "") == "kind=code&value=4006381333931";
    }
    EXPECT_TRUE(opened) << Recorded().dump(1);
}

TEST_F(PageExchangeE2ETest, UpdateAlertAppearsForAnOlderAppVersion) {
    // The page offers version 99.0.
    EXPECT_EQ(RunOn("/portal/start?update=optional", {"--until-alert", Texts::OptionalUpdateMessage}), 0)
        << "no update alert";
}

TEST_F(PageExchangeE2ETest, ConfirmPanelAnsweredByTheUserReachesThePage) {
    const struct {
        const char* button;
        bool answer;
    } cases[] = {{"0", true}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(RunOn("/portal/start?exchange=confirm",
                        {"--until-url", "exchanged=confirm", "--answer-alert",
                         "Send the answer to the portal?", "--answer-button", c.button}),
                  0)
            << "the page did not go on after its confirm panel";
        const auto answers = ReceivedNamed("confirm");
        ASSERT_EQ(answers.size(), 1U);
        EXPECT_EQ(answers.front()["args"], nlohmann::json::array({c.answer}));
        portal.reset();
    }
}

}  // namespace
