// The scripted web view: decisions held and answered, navigation steps in order, pages that fail or
// never finish, script answers per page, panels and new-window requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimWorld.h"
#include "platform/web/WebView.h"

namespace {

using Platform::DecisionHandler;
using Platform::NavigationAction;
using Platform::NavigationPolicy;
using Platform::NavigationType;
using Platform::WebView;
using Platform::Sim::PageOutcome;

// Records callbacks; either answers at once or keeps the handler for the test.
class RecordingDelegate : public Platform::NavigationDelegate {
public:
    // While this is set, the answer field is ignored: handlers pile up in held, and the navigation
    // waits until the test calls or destroys them.
    bool hold = false;
    NavigationPolicy answer = NavigationPolicy::Allow;
    std::vector<DecisionHandler> held;
    std::vector<std::string> calls;

    void DecidePolicy(WebView&, const NavigationAction& action, DecisionHandler decision) override {
        // The navigation type is logged as its enum number. The tests below expect -1 for
        // LoadRequest, 0 for a clicked link, 1 for a form, 2 for going back and 3 for a reload.
        calls.push_back("decide " + std::to_string(static_cast<int>(action.navigationType)) + " " +
                        action.request.method + " " + action.request.url);
        if (hold) {
            held.push_back(std::move(decision));
        } else {
            // Answers inside the callback, so the decision is already made when the call that
            // asked for it returns.
            decision(answer);
        }
    }
    void DidStartProvisionalNavigation(WebView& w) override {
        // A dash stands for a web view without a URL, which keeps the entry readable instead of
        // throwing on an empty optional.
        calls.push_back("start " + w.Url().value_or("-"));
    }
    void DidCommitNavigation(WebView& w) override { calls.push_back("commit " + w.Url().value_or("-")); }
    void DidFinishNavigation(WebView& w) override { calls.push_back("finish " + w.Url().value_or("-")); }
    void DidFailProvisionalNavigation(WebView&, const Platform::Error& e) override {
        calls.push_back("fail-provisional " + e.Message());
    }
    void DidFailNavigation(WebView&, const Platform::Error& e) override {
        calls.push_back("fail " + e.Message());
    }
};

class SimWebEngineTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the world and the delegate exist before the web
    // view and are destroyed after it.
    SimWebEngineTest() : webView(std::make_shared<WebView>(Platform::Rect{}, nullptr)) {
        webView->SetNavigationDelegate(delegate);
    }

    Platform::Sim::SimWorld world;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WebView> webView;
};

TEST_F(SimWebEngineTest, AllowedLoadGoesThroughStartCommitAndFinishOnTheLoop) {
    webView->LoadRequest({.url = "http://a.example/1"});
    // The policy question arrives during LoadRequest itself, while start, commit and finish wait
    // for the loop to run. Only the decision is therefore logged here, although the view already
    // counts as loading.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"decide -1 GET http://a.example/1"}));
    EXPECT_TRUE(webView->IsLoading());
    world.RunUntilIdle();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"decide -1 GET http://a.example/1", "start http://a.example/1",
                                        "commit http://a.example/1", "finish http://a.example/1"}));
    EXPECT_FALSE(webView->IsLoading());
    // The journal is the engine's own record. Unlike the delegate's list it also holds the load
    // request and the answer given, and its decide entry leaves out the HTTP method.
    EXPECT_EQ(world.Web().JournalOf(*webView),
              (std::vector<std::string>{"load http://a.example/1", "decide -1 http://a.example/1",
                                        "allow http://a.example/1", "start http://a.example/1",
                                        "commit http://a.example/1", "finish http://a.example/1"}));
}

TEST_F(SimWebEngineTest, CancelledOrDroppedDecisionsLoadNothing) {
    delegate->answer = NavigationPolicy::Cancel;
    webView->LoadRequest({.url = "http://a.example/cancel"});
    // The first load was already answered with Cancel inside LoadRequest, so switching the answer
    // now affects only later loads.
    delegate->answer = NavigationPolicy::Allow;
    delegate->hold = true;
    webView->LoadRequest({.url = "http://a.example/dropped"});
    delegate->held.clear();  // dropped without an answer: cancelled
    world.RunUntilIdle();
    // Neither navigation got as far as giving the view a URL, so it still has none.
    EXPECT_FALSE(webView->Url().has_value());
    const auto journal = world.Web().Journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "cancel http://a.example/cancel"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "cancel http://a.example/dropped"), journal.end());
}

TEST_F(SimWebEngineTest, HeldDecisionAnsweredAfterTheWebViewIsGoneIsHarmless) {
    delegate->hold = true;
    webView->LoadRequest({.url = "http://a.example/late"});
    // Moving the handler out lets it outlive the web view, whose last owner is the reset below.
    auto handler = std::move(delegate->held.front());
    delegate->held.clear();
    webView.reset();
    // The first answer must pass without throwing even though its web view is gone. The second
    // answer to the same handler, further down, throws.
    handler(NavigationPolicy::Allow);
    world.RunUntilIdle();
    EXPECT_EQ(world.Web().LiveWebViews(), 0);
    EXPECT_THROW(handler(NavigationPolicy::Allow), Platform::Error);
}

TEST_F(SimWebEngineTest, PageOutcomesEndTheLoadAsDeclared) {
    // The two failures differ in what they leave behind. The provisional one on /p leaves the view
    // without a URL, while the one after commit on /c leaves the failed page's address in place.
    world.Web().Page("http://a.example/p").Ends(PageOutcome::FailProvisional, "dns");
    world.Web().Page("http://a.example/c").Ends(PageOutcome::FailCommitted, "reset");
    webView->LoadRequest({.url = "http://a.example/p"});
    world.RunUntilIdle();
    EXPECT_EQ(delegate->calls.back(), "fail-provisional dns");
    EXPECT_FALSE(webView->Url().has_value());
    webView->LoadRequest({.url = "http://a.example/c"});
    world.RunUntilIdle();
    EXPECT_EQ(delegate->calls.back(), "fail reset");
    EXPECT_EQ(webView->Url(), "http://a.example/c");
}

TEST_F(SimWebEngineTest, HeldPagesWaitForTheTest) {
    // The asterisk makes one rule cover both addresses used below, /slow and /slow2.
    world.Web().Page("http://a.example/*").Ends(PageOutcome::HoldProvisional);
    webView->LoadRequest({.url = "http://a.example/slow"});
    world.RunUntilIdle();
    EXPECT_EQ(delegate->calls.back(), "start http://a.example/slow");
    EXPECT_TRUE(webView->IsLoading());
    // Finishing a held load delivers its callbacks before the call returns, so the next check
    // needs no run of the loop. A second call throws because no load is waiting any more.
    world.Web().FinishLoad(*webView);
    EXPECT_EQ(delegate->calls.back(), "finish http://a.example/slow");
    EXPECT_THROW(world.Web().FinishLoad(*webView), Platform::Error);

    webView->LoadRequest({.url = "http://a.example/slow2"});
    world.RunUntilIdle();
    // A held page can also be ended as a failure, with the text given here reaching the delegate
    // as the error message.
    world.Web().FailProvisional(*webView, "timed out");
    EXPECT_EQ(delegate->calls.back(), "fail-provisional timed out");
}

TEST_F(SimWebEngineTest, StopAndANewLoadSupersedeTheRunningNavigation) {
    webView->LoadRequest({.url = "http://a.example/1"});
    // All four calls happen before the loop runs. The first navigation is stopped, the second is
    // replaced by the third, and only the third may reach its finish.
    webView->StopLoading();
    webView->LoadRequest({.url = "http://a.example/2"});
    webView->LoadRequest({.url = "http://a.example/3"});
    world.RunUntilIdle();
    EXPECT_EQ(webView->Url(), "http://a.example/3");
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "finish http://a.example/3"), 1);
    // Searching backwards from position 0 matches only at the start of the text, so this counts
    // every finish entry. One in total, together with the check above, shows that /1 and /2 never
    // finished.
    EXPECT_EQ(std::count_if(delegate->calls.begin(), delegate->calls.end(),
                            [](const std::string& c) { return c.rfind("finish", 0) == 0; }),
              1);
}

TEST_F(SimWebEngineTest, PageDrivenNavigationsCarryTheirTypes) {
    webView->LoadRequest({.url = "http://a.example/1"});
    world.RunUntilIdle();
    world.Web().ClickLink(*webView, "http://a.example/2");
    // Each navigation runs to its end before the next begins, because reload and back act on the
    // page and history that the earlier steps left.
    world.RunUntilIdle();
    world.Web().SubmitForm(*webView, "http://a.example/post", "a=1");
    world.RunUntilIdle();
    world.Web().ReloadPage(*webView);
    world.RunUntilIdle();
    world.Web().SwipeBack(*webView);
    world.RunUntilIdle();
    std::vector<std::string> decisions;
    for (const auto& call : delegate->calls) {
        if (call.rfind("decide", 0) == 0) {
            decisions.push_back(call);
        }
    }
    // The history grows as /1, /2, /post. Reloading asks for /post again, this time logged as GET,
    // and swiping back returns to /2. With /1 still behind it, the view can go back once more.
    EXPECT_EQ(decisions, (std::vector<std::string>{
                             "decide -1 GET http://a.example/1", "decide 0 GET http://a.example/2",
                             "decide 1 POST http://a.example/post", "decide 3 GET http://a.example/post",
                             "decide 2 GET http://a.example/2"}));
    EXPECT_EQ(webView->Url(), "http://a.example/2");
    EXPECT_TRUE(webView->CanGoBack());
}

TEST_F(SimWebEngineTest, ScriptsAnswerPerPageThenEngineWideAndAreRecorded) {
    // The same script gets an engine-wide answer here and a page answer for /1 below. The page's
    // own answer wins on /1, and /2, which has none, falls back to "engine".
    world.Web().Answer("who()", "engine");
    world.Web().Page("http://a.example/1").Answer("who()", "page one").Fail("boom()");
    webView->LoadRequest({.url = "http://a.example/1"});
    world.RunUntilIdle();
    auto onPage = webView->EvaluateJavaScript("who()");
    auto failing = webView->EvaluateJavaScript("boom()");
    auto unknown = webView->EvaluateJavaScript("nothing()");
    EXPECT_FALSE(onPage.IsCompleted()) << "answers come on a later turn of the loop";
    world.RunUntilIdle();
    EXPECT_EQ(onPage.Result().text, "page one");
    EXPECT_TRUE(failing.IsFaulted());
    // A script nobody declared an answer for completes without text; only a declared failure
    // faults.
    EXPECT_FALSE(unknown.Result().text.has_value());

    world.Web().ClickLink(*webView, "http://a.example/2");
    world.RunUntilIdle();
    auto elsewhere = webView->EvaluateJavaScript("who()");
    world.RunUntilIdle();
    EXPECT_EQ(elsewhere.Result().text, "engine");
    // The failed and the unanswered script are recorded too: three evaluations on /1 and one on
    // /2, so index 3 is the last who().
    ASSERT_EQ(world.Web().Evaluations().size(), 4u);
    EXPECT_EQ(world.Web().Evaluations()[3].script, "who()");
}

class PanelDelegate : public Platform::UIDelegate {
public:
    // Keeps the alert open: it counts as completed only once the test calls this.
    std::function<void()> heldAlert;
    std::shared_ptr<WebView> window;
    void RunJavaScriptAlertPanel(WebView&, const std::string&, std::function<void()> completion) override {
        heldAlert = std::move(completion);
    }
    void RunJavaScriptConfirmPanel(WebView&, const std::string& message,
                                   std::function<void(bool)> completion) override {
        // Answers at once, and agrees only to the exact message "yes?", so the test picks the
        // result through its text.
        completion(message == "yes?");
    }
    std::shared_ptr<WebView> CreateWebView(
        WebView&, const std::shared_ptr<Platform::WebViewConfiguration>& configuration,
        const NavigationAction& action) override {
        // A request for a new window is recognised by having no target frame.
        EXPECT_FALSE(action.hasTargetFrame);
        // Passing on the given configuration is what lets the test find the opener's configuration
        // on the created view.
        window = std::make_shared<WebView>(Platform::Rect{}, configuration);
        return window;
    }
};

TEST_F(SimWebEngineTest, PanelsAndNewWindowsGoThroughTheUiDelegate) {
    // Without a UI delegate: alerts complete, confirms answer false, no window opens.
    EXPECT_TRUE(world.Web().RunAlert(*webView, "hi")->completed);
    EXPECT_EQ(world.Web().RunConfirm(*webView, "ok?")->confirmed, false);
    EXPECT_EQ(world.Web().RequestNewWindow(*webView, "http://a.example/w"), nullptr);

    auto ui = std::make_shared<PanelDelegate>();
    webView->SetUIDelegate(ui);
    const auto alert = world.Web().RunAlert(*webView, "wait");
    EXPECT_FALSE(alert->completed);
    ui->heldAlert();
    EXPECT_TRUE(alert->completed);
    EXPECT_EQ(world.Web().RunConfirm(*webView, "yes?")->confirmed, true);
    const auto created = world.Web().RequestNewWindow(*webView, "http://a.example/w");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Configuration(), webView->Configuration());
    // Neither the delegate nor the test loads anything into the created view, so the address it
    // ends up with comes from the window request itself.
    world.RunUntilIdle();
    EXPECT_EQ(created->Url(), "http://a.example/w");
}

}  // namespace
