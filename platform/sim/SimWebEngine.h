#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/web/NavigationAction.h"
#include "platform/web/WebViewImpl.h"
#include "platform/web/WebsiteDataStore.h"

namespace Platform::Sim {

// How a page's load ends once its navigation has been allowed.
enum class PageOutcome {
    Finish,           // start, commit, finish
    FailProvisional,  // start, provisional failure
    FailCommitted,    // start, commit, failure
    HoldProvisional,  // start, then waits for the test (FinishLoad / FailProvisional)
    HoldCommitted,    // start, commit, then waits for the test (FinishLoad / FailCommitted)
};

// A page the test declares: what its scripts answer and how its load ends.
struct SimPage {
    std::map<std::string, std::optional<std::string>> answers;
    std::set<std::string> failingScripts;
    PageOutcome outcome = PageOutcome::Finish;
    std::string errorMessage = "the page could not be loaded";

    SimPage& Answer(const std::string& script, std::optional<std::string> text) {
        answers[script] = std::move(text);
        return *this;
    }
    SimPage& Fail(const std::string& script) {
        failingScripts.insert(script);
        return *this;
    }
    SimPage& Ends(PageOutcome how, std::string message = "the page could not be loaded") {
        outcome = how;
        errorMessage = std::move(message);
        return *this;
    }
};

// Scripted web views. Every navigation (app loads, link clicks, form posts, back-forward, reloads)
// asks the web view's navigation delegate first and holds on to its DecisionHandler; an allowed one
// goes through start, commit and finish (or the page's failure), each step posted on the main loop,
// so a test drains the loop to see them. Loads, decisions, steps and scripts are journalled in order.
class SimWebEngine final : public WebEngine {
public:
    struct Evaluation {
        const WebView* webView;
        std::string script;
    };
    // Where a panel's completion ended: absent until the delegate has called it.
    struct Panel {
        bool completed = false;
        std::optional<bool> confirmed;
    };

    std::unique_ptr<WebViewImpl> CreateWebView(
        WebView& owner, const std::shared_ptr<WebViewConfiguration>& configuration) override;

    // --- Test data.
    // What a script answers in any page without its own answer; absent text stands for null or undefined.
    void Answer(const std::string& script, std::optional<std::string> text) {
        answers_[script] = std::move(text);
    }
    // The script throws when evaluated, in any page.
    void Fail(const std::string& script) { failing_.insert(script); }
    // The page at exactly this URL; a key ending in '*' matches every URL that starts with the rest.
    SimPage& Page(const std::string& urlOrPrefix) { return pages_[urlOrPrefix]; }
    // How pages without a declaration end.
    void SetDefaultOutcome(PageOutcome outcome) { defaultOutcome_ = outcome; }

    // --- Recorded.
    const std::vector<Evaluation>& Evaluations() const { return evaluations_; }
    // The scripts evaluated, in order, from the given evaluation on.
    std::vector<std::string> EvaluatedScripts(std::size_t from = 0) const;
    bool Evaluated(const std::string& script) const;
    // "load <url>", "decide <type> <url>", "allow <url>", "cancel <url>", "start <url>", "commit <url>",
    // "finish <url>", "fail-provisional <url>", "fail <url>", "stop", "eval <script>", "alert <message>",
    // "confirm <message>", "new-window <url>", "decide-new-window <url>", "allow-new-window <url>",
    // "cancel-new-window <url>", "user-agent <text>", "process-ended".
    std::vector<std::string> Journal() const;
    std::vector<std::string> JournalOf(const WebView& webView) const;
    int CreatedWebViews() const { return created_; }
    int LiveWebViews() const { return live_; }
    // Live web views in creation order.
    std::vector<WebView*> WebViews() const;

    // --- What the user or the page does (main thread).
    void ClickLink(WebView& webView, const std::string& url,
                   NavigationType type = NavigationType::LinkActivated);
    void SubmitForm(WebView& webView, const std::string& url, const std::string& body, bool resubmit = false);
    // The user's back gesture (the app's GoBack does the same).
    void SwipeBack(WebView& webView);
    void ReloadPage(WebView& webView);
    // Ends a held navigation: commits it when provisional, then finishes it.
    void FinishLoad(WebView& webView);
    void FailProvisional(WebView& webView, const std::string& message = "provisional navigation failed");
    void FailCommitted(WebView& webView, const std::string& message = "navigation failed");
    // The web content process behind the view ends (a crash, a kill): a load in progress ends without a
    // word, as on the engines, and the view reports the end to its navigation delegate.
    void EndWebProcess(WebView& webView);
    std::shared_ptr<Panel> RunAlert(WebView& webView, const std::string& message);
    std::shared_ptr<Panel> RunConfirm(WebView& webView, const std::string& message);
    // A page asks for a new window: the navigation delegate decides it first, then an allowed one goes to
    // the UI delegate. Its web view (loaded with the request), or null (also while the decision waits).
    std::shared_ptr<WebView> RequestNewWindow(WebView& webView, const std::string& url,
                                              NavigationType type = NavigationType::LinkActivated);

private:
    class SimWebViewImpl;
    friend class SimWebViewImpl;

    const SimPage* FindPage(const std::string& url) const;
    SimWebViewImpl& ImplOf(WebView& webView);
    void Note(const WebView* webView, std::string entry);

    std::map<std::string, std::optional<std::string>> answers_;
    std::set<std::string> failing_;
    std::map<std::string, SimPage> pages_;
    PageOutcome defaultOutcome_ = PageOutcome::Finish;
    std::vector<Evaluation> evaluations_;
    std::vector<std::pair<const WebView*, std::string>> journal_;
    std::vector<SimWebViewImpl*> impls_;
    int created_ = 0;
    int live_ = 0;
    // Web views kept in statics outlive the engine; they check this before touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Cookies a test puts in place.
class SimWebsiteDataStore final : public WebsiteDataStore {
public:
    Task<std::vector<Cookie>> GetAllCookies() override {
        return Task<std::vector<Cookie>>::FromResult(cookies_);
    }
    void SetCookies(std::vector<Cookie> cookies) { cookies_ = std::move(cookies); }

private:
    std::vector<Cookie> cookies_;
};

}  // namespace Platform::Sim
