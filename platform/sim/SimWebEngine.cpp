/*
 * Simulates a web engine whose pages, outcomes and script answers a test sets up. A load is first
 * put to the navigation delegate; once allowed, it starts, commits and finishes in separate turns
 * of the main loop, unless its page is set to fail or to hold at a stage. Each web view keeps its
 * own history and at most one current navigation, while the engine keeps the shared journal, pages
 * and list of live views. Test actions such as clicks and swipes enter through the same path as
 * the program's own loads.
 */
#include "platform/sim/SimWebEngine.h"

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/web/WebView.h"

namespace Platform::Sim {

class SimWebEngine::SimWebViewImpl final : public WebViewImpl {
public:
    // Says what a commit does to the history: add an entry, step back one, or leave it as it is.
    enum class HistoryMove { Push, Back, Stay };

    SimWebViewImpl(SimWebEngine& engine, WebView& owner)
        : engine_(engine), owner_(owner), engineAlive_(engine.alive_) {
        ++engine_.live_;
        engine_.impls_.push_back(this);
    }
    ~SimWebViewImpl() override {
        // A web view may outlive the engine; the count and the list are touched only while the
        // engine's token still exists.
        if (!engineAlive_.expired()) {
            --engine_.live_;
            std::erase(engine_.impls_, this);
        }
    }

    WebView& Owner() { return owner_; }

    void LoadRequest(const UrlRequest& request) override {
        engine_.Note(&owner_, "load " + request.url);
        Navigate(request, NavigationType::Other, HistoryMove::Push);
    }
    void LoadFileUrl(const std::string& fileUrl, const std::string&) override {
        engine_.Note(&owner_, "load " + fileUrl);
        Navigate(UrlRequest{.url = fileUrl}, NavigationType::Other, HistoryMove::Push);
    }
    void LoadData(const std::string&, const std::string&, const std::string&,
                  const std::string& baseUrl) override {
        // Data without a base URL gets a fixed name, since page lookup and history both work by
        // URL.
        const std::string url = baseUrl.empty() ? "about:blank" : baseUrl;
        engine_.Note(&owner_, "load " + url);
        Navigate(UrlRequest{.url = url}, NavigationType::Other, HistoryMove::Push);
    }
    void StopLoading() override {
        engine_.Note(&owner_, "stop");
        // Queued steps find no current navigation and do nothing. The history is untouched, so
        // Url() falls back to the committed page, and the delegate is not told.
        current_.reset();
    }
    void GoBack() override {
        if (CanGoBack()) {
            // The index moves at commit, not here. With history A, B and index 1, this asks to
            // load A; if that is cancelled or fails before commit, B stays the shown page.
            Navigate(UrlRequest{.url = history_[index_ - 1]}, NavigationType::BackForward, HistoryMove::Back);
        }
    }
    bool CanGoBack() const override { return !history_.empty() && index_ > 0; }
    void Reload() override {
        if (const auto url = CommittedUrl()) {
            Navigate(UrlRequest{.url = *url}, NavigationType::Reload, HistoryMove::Stay);
        }
    }
    bool IsLoading() const override { return current_.has_value(); }
    // As the engines do, the URL is the new page's from the start of its load; a failed or stopped
    // load returns to the page shown.
    std::optional<std::string> Url() const override {
        // A request that is allowed but not yet started still reports the old page's URL.
        if (current_ && current_->stage != Stage::Requested) {
            return current_->url;
        }
        return CommittedUrl();
    }
    // The page whose document is shown: scripts run there until the next page commits.
    std::optional<std::string> CommittedUrl() const {
        return history_.empty() ? std::nullopt : std::optional<std::string>(history_[index_]);
    }
    void SetCustomUserAgent(const std::string& userAgent) override {
        engine_.Note(&owner_, "user-agent " + userAgent);
    }

    Task<JsResult> EvaluateJavaScript(const std::string& script) override {
        engine_.evaluations_.push_back({&owner_, script});
        engine_.Note(&owner_, "eval " + script);
        const auto shown = CommittedUrl();
        // Looked up by the committed URL, so while a new page is loading the scripts are still
        // answered by the old one.
        const SimPage* page = shown ? engine_.FindPage(*shown) : nullptr;
        bool fails = engine_.failing_.count(script) != 0;
        JsResult result;
        if (page != nullptr && page->failingScripts.count(script) != 0) {
            fails = true;
        }
        // The page's own answer wins over the engine-wide one. With neither, the result text keeps
        // its default. A script marked as failing fails even if it has an answer.
        if (const auto it = page ? page->answers.find(script) : engine_.answers_.end();
            page != nullptr && it != page->answers.end()) {
            result.text = it->second;
        } else if (const auto global = engine_.answers_.find(script); global != engine_.answers_.end()) {
            result.text = global->second;
        }
        // The outcome is settled now and copied into the posted work, which uses nothing of this
        // object. Later changes to the page do not alter it, and the task completes even if the
        // web view is gone by then.
        TaskCompletionSource<JsResult> source;
        // The page answers on a later turn of the loop, as a real engine does.
        MainLoop::Current().Post([source, fails, result, script]() mutable {
            if (fails) {
                source.TrySetException(
                    std::make_exception_ptr(Error("script failed: " + script, "JavaScriptError")));
            } else {
                source.TrySetResult(result);
            }
        });
        return source.GetTask();
    }

    // Every navigation asks the delegate first; the handler may be answered later, or never (the
    // DecisionHandler then cancels it when dropped).
    void Navigate(const UrlRequest& request, NavigationType type, HistoryMove move) {
        // The journal holds the navigation type as its enum number, so renumbering NavigationType
        // changes these entries.
        engine_.Note(&owner_, "decide " + std::to_string(static_cast<int>(type)) + " " + request.url);
        NavigationAction action;
        action.request = request;
        action.navigationType = type;
        const std::weak_ptr<bool> alive = alive_;
        DecisionHandler handler(request.url, [this, alive, url = request.url, move](NavigationPolicy policy) {
            // The decision may arrive after the web view is destroyed, so the token is tested
            // before any member is used.
            if (alive.expired()) {
                return;
            }
            if (policy == NavigationPolicy::Allow) {
                engine_.Note(&owner_, "allow " + url);
                // An earlier navigation runs on while the decision is open and is replaced only
                // here; a cancelled request leaves it loading.
                Begin(url, move);
            } else {
                engine_.Note(&owner_, "cancel " + url);
            }
        });
        if (const auto delegate = owner_.GetNavigationDelegate()) {
            delegate->DecidePolicy(owner_, action, std::move(handler));
        } else {
            handler(NavigationPolicy::Allow);
        }
    }

    void EndProcess() {
        engine_.Note(&owner_, "process-ended");
        // Cleared before the owner is told, so a load begun in response is not wiped out. The
        // history stays, which lets Reload bring the page back.
        current_.reset();
        owner_.WebContentProcessEnded();
    }

    void FinishHeld() {
        if (!current_) {
            throw Error("no navigation is loading");
        }
        // A load held before its commit must commit first, so that its page is in the history when
        // the delegate hears of the finish.
        if (current_->stage == Stage::Provisional) {
            Commit();
        }
        Finish();
    }

    void FailHeld(bool provisional, const std::string& message) {
        if (!current_) {
            throw Error("no navigation is loading");
        }
        if (provisional && current_->stage != Stage::Provisional) {
            throw Error("the navigation has already committed");
        }
        Fail(provisional, message);
    }

private:
    // Requested means allowed but not yet announced to the delegate, Provisional means started,
    // and Committed means the page is in the history.
    enum class Stage { Requested, Provisional, Committed };
    // Outcome and error message are copied from the page when the load begins, so changing the
    // page afterwards does not affect a load under way.
    struct Navigation {
        std::uint64_t id;
        std::string url;
        HistoryMove move;
        PageOutcome outcome;
        std::string errorMessage;
        Stage stage;
    };

    void Begin(const std::string& url, HistoryMove move) {
        const SimPage* page = engine_.FindPage(url);
        // The new id disables steps queued for the previous navigation. If load 1 has a commit
        // waiting and load 2 begins here, that step finds id 2 and does nothing. The delegate gets
        // no failure call for load 1.
        current_ = Navigation{++generation_,
                              url,
                              move,
                              page ? page->outcome : engine_.defaultOutcome_,
                              page ? page->errorMessage : "the page could not be loaded",
                              Stage::Requested};
        PostStep(current_->id, [this] { AutoStart(); });
    }

    // Runs a step only while its navigation is still the current one.
    void PostStep(std::uint64_t id, std::function<void()> step) {
        const std::weak_ptr<bool> alive = alive_;
        MainLoop::Current().Post([this, alive, id, step = std::move(step)] {
            // The token comes first because current_ belongs to this object and may be read only
            // while it exists.
            if (!alive.expired() && current_ && current_->id == id) {
                step();
            }
        });
    }

    void AutoStart() {
        const auto id = current_->id;
        Start();
        // The delegate called in Start may have stopped this load or begun another; going on would
        // then apply the outcome to the wrong navigation or to none.
        if (!current_ || current_->id != id) {
            return;
        }
        switch (current_->outcome) {
            case PageOutcome::FailProvisional:
                PostStep(current_->id, [this] { Fail(true, current_->errorMessage); });
                break;
            case PageOutcome::HoldProvisional:
                break;
            // Outcomes that fail or hold after the commit come this way too, since they need the
            // commit first; AutoCommit tells them apart.
            default:
                PostStep(current_->id, [this] { AutoCommit(); });
                break;
        }
    }

    void AutoCommit() {
        const auto id = current_->id;
        Commit();
        // The same check as in AutoStart, because the commit callback can also stop or replace the
        // load.
        if (!current_ || current_->id != id) {
            return;
        }
        switch (current_->outcome) {
            case PageOutcome::FailCommitted:
                PostStep(current_->id, [this] { Fail(false, current_->errorMessage); });
                break;
            // No step is queued, so the view keeps reporting that it is loading until the test
            // ends the load or something stops or replaces it.
            case PageOutcome::HoldCommitted:
                break;
            default:
                PostStep(current_->id, [this] { Finish(); });
                break;
        }
    }

    void Start() {
        // Set before the delegate call, so that Url() already gives the new address inside the
        // callback.
        current_->stage = Stage::Provisional;
        engine_.Note(&owner_, "start " + current_->url);
        if (const auto delegate = owner_.GetNavigationDelegate()) {
            delegate->DidStartProvisionalNavigation(owner_);
        }
    }

    void Commit() {
        current_->stage = Stage::Committed;
        switch (current_->move) {
            case HistoryMove::Push:
                // Drops the forward entries. With A, B, C and index 0, committing D cuts the list
                // to A and gives A, D with index 1. An empty history is skipped, because resizing
                // it to 1 would add a blank entry.
                if (!history_.empty()) {
                    history_.resize(index_ + 1);
                }
                history_.push_back(current_->url);
                index_ = history_.size() - 1;
                break;
            case HistoryMove::Back:
                // Two back requests made at index 1 can both be allowed, one after the other's
                // commit. The second then commits at index 0, where decrementing the unsigned
                // index would wrap round.
                if (index_ > 0) {
                    --index_;
                }
                break;
            case HistoryMove::Stay:
                break;
        }
        engine_.Note(&owner_, "commit " + current_->url);
        if (const auto delegate = owner_.GetNavigationDelegate()) {
            delegate->DidCommitNavigation(owner_);
        }
    }

    void Finish() {
        const std::string url = current_->url;
        // Cleared before the callback, so the view no longer counts as loading there and a load
        // started by the delegate survives.
        current_.reset();
        engine_.Note(&owner_, "finish " + url);
        if (const auto delegate = owner_.GetNavigationDelegate()) {
            delegate->DidFinishNavigation(owner_);
        }
    }

    // Takes the message by value because callers pass the current navigation's own string, which
    // the reset below destroys. The history is not rolled back: after a failure past the commit,
    // the failed page's URL remains the shown one.
    void Fail(bool provisional, std::string message) {
        const std::string url = current_->url;
        current_.reset();
        engine_.Note(&owner_, (provisional ? "fail-provisional " : "fail ") + url);
        const Error error(std::move(message), "NavigationError");
        if (const auto delegate = owner_.GetNavigationDelegate()) {
            if (provisional) {
                delegate->DidFailProvisionalNavigation(owner_, error);
            } else {
                delegate->DidFailNavigation(owner_, error);
            }
        }
    }

    SimWebEngine& engine_;
    WebView& owner_;
    std::weak_ptr<bool> engineAlive_;
    // Posted steps and late decisions find out through this whether the web view still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::string> history_;
    std::size_t index_ = 0;
    // Empty when nothing is loading; a value here is what IsLoading() reports.
    std::optional<Navigation> current_;
    std::uint64_t generation_ = 0;
};

std::unique_ptr<WebViewImpl> SimWebEngine::CreateWebView(WebView& owner,
                                                         const std::shared_ptr<WebViewConfiguration>&) {
    // Counts every view made and does not go down; live_, kept by the views themselves, does.
    ++created_;
    return std::make_unique<SimWebViewImpl>(*this, owner);
}

// The view's address is stored as a label and compared in JournalOf, not followed, so entries stay
// readable after the view is gone.
void SimWebEngine::Note(const WebView* webView, std::string entry) {
    journal_.emplace_back(webView, std::move(entry));
}

// Passing the number of evaluations seen so far yields just the later ones; a start past the end
// gives an empty list.
std::vector<std::string> SimWebEngine::EvaluatedScripts(std::size_t from) const {
    std::vector<std::string> scripts;
    for (auto i = from; i < evaluations_.size(); ++i) {
        scripts.push_back(evaluations_[i].script);
    }
    return scripts;
}

bool SimWebEngine::Evaluated(const std::string& script) const {
    return std::any_of(evaluations_.begin(), evaluations_.end(),
                       [&](const Evaluation& evaluation) { return evaluation.script == script; });
}

std::vector<std::string> SimWebEngine::Journal() const {
    std::vector<std::string> entries;
    for (const auto& [webView, entry] : journal_) {
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> SimWebEngine::JournalOf(const WebView& webView) const {
    std::vector<std::string> entries;
    for (const auto& [owner, entry] : journal_) {
        if (owner == &webView) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Lists live views in order of creation, as each one adds itself when built and removes itself
// when destroyed.
std::vector<WebView*> SimWebEngine::WebViews() const {
    std::vector<WebView*> views;
    for (auto* impl : impls_) {
        views.push_back(&impl->Owner());
    }
    return views;
}

const SimPage* SimWebEngine::FindPage(const std::string& url) const {
    if (const auto it = pages_.find(url); it != pages_.end()) {
        return &it->second;
    }
    const SimPage* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [key, page] : pages_) {
        if (key.empty() || key.back() != '*') {
            continue;
        }
        const std::string prefix = key.substr(0, key.size() - 1);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (url.rfind(prefix, 0) == 0 && (best == nullptr || prefix.size() >= bestLength)) {
            best = &page;
            bestLength = prefix.size();
        }
    }
    return best;
}

SimWebEngine::SimWebViewImpl& SimWebEngine::ImplOf(WebView& webView) {
    // The test actions need the simulated implementation, so a view backed by another one is
    // refused with an error.
    auto* impl = dynamic_cast<SimWebViewImpl*>(&webView.Impl());
    if (impl == nullptr) {
        throw Error("not a simulated web view");
    }
    return *impl;
}

void SimWebEngine::ClickLink(WebView& webView, const std::string& url, NavigationType type) {
    ImplOf(webView).Navigate(UrlRequest{.url = url}, type, SimWebViewImpl::HistoryMove::Push);
}

void SimWebEngine::SubmitForm(WebView& webView, const std::string& url, const std::string& body,
                              bool resubmit) {
    UrlRequest request{.url = url};
    request.method = "POST";
    request.body = body;
    // Method and body reach the delegate through the action, but the page is chosen by URL alone,
    // and a later reload asks for that URL without them.
    ImplOf(webView).Navigate(request,
                             resubmit ? NavigationType::FormResubmitted : NavigationType::FormSubmitted,
                             SimWebViewImpl::HistoryMove::Push);
}

void SimWebEngine::SwipeBack(WebView& webView) {
    // Goes through the delegate like any load, and does nothing when there is no earlier page.
    ImplOf(webView).GoBack();
}

void SimWebEngine::ReloadPage(WebView& webView) {
    ImplOf(webView).Reload();
}

void SimWebEngine::FinishLoad(WebView& webView) {
    ImplOf(webView).FinishHeld();
}

void SimWebEngine::FailProvisional(WebView& webView, const std::string& message) {
    ImplOf(webView).FailHeld(true, message);
}

void SimWebEngine::FailCommitted(WebView& webView, const std::string& message) {
    ImplOf(webView).FailHeld(false, message);
}

void SimWebEngine::EndWebProcess(WebView& webView) {
    ImplOf(webView).EndProcess();
}

std::shared_ptr<SimWebEngine::Panel> SimWebEngine::RunAlert(WebView& webView, const std::string& message) {
    Note(&webView, "alert " + message);
    // Shared with the completion, because a delegate may keep it and answer after this method has
    // returned; until then the panel reads as not completed.
    auto panel = std::make_shared<Panel>();
    auto completion = [panel] { panel->completed = true; };
    if (const auto delegate = webView.GetUIDelegate()) {
        delegate->RunJavaScriptAlertPanel(webView, message, completion);
    } else {
        completion();
    }
    return panel;
}

std::shared_ptr<SimWebEngine::Panel> SimWebEngine::RunConfirm(WebView& webView, const std::string& message) {
    Note(&webView, "confirm " + message);
    auto panel = std::make_shared<Panel>();
    auto completion = [panel](bool confirmed) {
        panel->completed = true;
        panel->confirmed = confirmed;
    };
    if (const auto delegate = webView.GetUIDelegate()) {
        delegate->RunJavaScriptConfirmPanel(webView, message, completion);
    } else {
        // With no UI delegate to ask, the question counts as declined.
        completion(false);
    }
    return panel;
}

// As the engines do: the navigation delegate decides the request first (no target frame); only an
// allowed one reaches the UI delegate, whose web view, if any, then loads it.
std::shared_ptr<WebView> SimWebEngine::RequestNewWindow(WebView& webView, const std::string& url,
                                                        NavigationType type) {
    Note(&webView, "new-window " + url);
    NavigationAction action;
    action.request = UrlRequest{.url = url};
    action.navigationType = type;
    action.hasTargetFrame = false;
    // Shared with the handler, which may run after this method returns. The caller then gets null
    // even if a window opens later; null also means a refusal or a delegate that made no view.
    auto created = std::make_shared<std::shared_ptr<WebView>>();
    const std::weak_ptr<bool> alive = alive_;
    DecisionHandler handler(url, [this, alive, &webView, action, created](NavigationPolicy policy) {
        // The token here is the engine's, since the handler writes to the engine's journal.
        if (alive.expired()) {
            return;
        }
        if (policy != NavigationPolicy::Allow) {
            Note(&webView, "cancel-new-window " + action.request.url);
            return;
        }
        Note(&webView, "allow-new-window " + action.request.url);
        const auto delegate = webView.GetUIDelegate();
        *created = delegate ? delegate->CreateWebView(webView, webView.Configuration(), action) : nullptr;
        // Without a UI delegate, or when it returns no view, the allowed request is dropped and
        // nothing loads.
        if (*created) {
            (*created)->LoadRequest(action.request);
        }
    });
    // Noted before the delegate is asked, because it may answer at once and the allow or cancel
    // entry must come after this one.
    Note(&webView, "decide-new-window " + url);
    if (const auto navigation = webView.GetNavigationDelegate()) {
        navigation->DecidePolicy(webView, action, std::move(handler));
    } else {
        handler(NavigationPolicy::Allow);
    }
    return *created;
}

}  // namespace Platform::Sim
