// The WebKitGTK web view behind Platform::WebView: navigation decisions, load events, scripts,
// page dialogs, requests and cookies, against pages of the test's own loopback server.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "platform/core/Console.h"
#include "platform/core/MainLoop.h"
#include "platform/desktop/GtkWebViewImpl.h"
#include "platform/desktop/extension/ScriptMessage.h"
#include "platform/foundation/Uri.h"
#include "platform/web/WebView.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/LoopbackServer.h"
#include "web/JsString.h"
#include "web/UrlRules.h"

namespace {

using namespace Platform;
using namespace std::chrono_literals;

// Records every callback and answers each decision on a later turn of the loop, as the application's
// awaited page requests do.
class RecordingDelegate : public NavigationDelegate {
public:
    struct Decision {
        std::string url;
        NavigationType type;
        bool hasTargetFrame;
    };

    std::function<NavigationPolicy(const NavigationAction&)> policy = [](const NavigationAction&) {
        return NavigationPolicy::Allow;
    };
    bool dropUnanswered = false;

    std::vector<Decision> decisions;
    int answered = 0;
    int started = 0;
    int committed = 0;
    int finished = 0;
    std::vector<std::string> provisionalFailures;
    std::vector<std::string> failures;

    void DecidePolicy(WebView&, const NavigationAction& action, DecisionHandler decision) override {
        decisions.push_back({action.request.url, action.navigationType, action.hasTargetFrame});
        if (dropUnanswered) {
            return;  // the handler dies here unanswered
        }
        auto held = std::make_shared<DecisionHandler>(std::move(decision));
        const auto answer = policy(action);
        MainLoop::Current().PostAfter(20ms, [this, held, answer] {
            (*held)(answer);
            ++answered;
        });
    }
    void DidStartProvisionalNavigation(WebView&) override { ++started; }
    void DidCommitNavigation(WebView&) override { ++committed; }
    void DidFinishNavigation(WebView&) override { ++finished; }
    void DidFailProvisionalNavigation(WebView&, const Error& error) override {
        provisionalFailures.push_back(error.Message());
    }
    void DidFailNavigation(WebView&, const Error& error) override { failures.push_back(error.Message()); }
};

class DesktopWebViewTest : public E2E::DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        webView = std::make_shared<WebView>(Rect{0, 0, 375, 667}, std::make_shared<WebViewConfiguration>());
        webView->SetNavigationDelegate(delegate);
    }

    void TearDown() override {
        webView.reset();
        DesktopFixture::TearDown();
    }

    void LoadHtml(const std::string& html) {
        const int before = delegate->finished;
        webView->LoadData(html, "text/html", "UTF-8", "http://127.0.0.1/");
        ASSERT_TRUE(RunUntil([&] { return delegate->finished > before; })) << "the page did not finish";
    }

    std::optional<std::string> Evaluate(const std::string& script) {
        return Await(webView->EvaluateJavaScript(script)).text;
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WebView> webView;
};

// What each script read as through the engine's own script call (recorded on that path): the web
// process extension must answer the same, for scripts and for reads. JSON rows compare as JSON, as the
// engine's object key order was never defined; error rows hold the thrown text, after the script's
// source and position.
TEST_F(DesktopWebViewTest, ScriptResultsReadAsTheEngineCallReadThem) {
    LoadHtml("<html><body>results</body></html>");
    enum class Kind { Text, Json, None, Fails };
    struct Row {
        std::string script;
        Kind kind;
        std::string expected;
    };
    const std::string unsupported = "Unsupported result type";
    const Row rows[] = {
        {"'text'", Kind::Text, "text"},
        {"''", Kind::Text, ""},
        {"40 + 2", Kind::Text, "42"},
        {"0.1 + 0.2", Kind::Text, "0.30000000000000004"},
        {"1e21", Kind::Text, "1e+21"},
        {"NaN", Kind::Text, "NaN"},
        {"-0", Kind::Text, "0"},
        {"true", Kind::Text, "true"},
        {"false", Kind::Text, "false"},
        {"document.title = 'T'; document.title", Kind::Text, "T"},
        {"({a: 1, b: 'x', c: [true, null]})", Kind::Json, R"({"b":"x","c":[true,null],"a":1})"},
        {"[1, 'a']", Kind::Text, R"([1,"a"])"},
        {"[]", Kind::Text, "[]"},
        {"({})", Kind::Text, "{}"},
        {"new Date(0)", Kind::Text, R"("1970-01-01T00:00:00.000Z")"},
        {"new Error('as value')", Kind::Text, "{}"},
        {"new Map([[1, 2]])", Kind::Text, "{}"},
        {"new Uint8Array([1, 2])", Kind::Json, R"({"0":1,"1":2})"},
        {"var o = {}; o.self = o; o", Kind::Text, "[object Object]"},
        {"null", Kind::None, ""},
        {"undefined", Kind::None, ""},
        {"10n", Kind::None, ""},
        {"(function named(a) { return a; })", Kind::Fails, unsupported},
        {"() => 1", Kind::Fails, unsupported},
        {"[null, undefined, function () {}]", Kind::Fails, unsupported},
        {"({toJSON() { return 'custom'; }})", Kind::Fails, unsupported},
        {"Symbol('s')", Kind::Fails, unsupported},
        {"Promise.resolve(1)", Kind::Fails, unsupported},
        {"throw new Error('broken page script')", Kind::Fails, "http://127.0.0.1/:1"},
        {"throw new Error('broken page script')", Kind::Fails, ": Error: broken page script"},
        {"throw 'plain string'", Kind::Fails, ": plain string"},
        {"throw {code: 7}", Kind::Fails, ": [object Object]"},
        {"throw null", Kind::Fails, ": null"},
        {"this is not javascript", Kind::Fails, ": SyntaxError: Unexpected identifier 'is'"},
        {"'unterminated", Kind::Fails, ": SyntaxError: Unexpected EOF"},
        {"nosuchname", Kind::Fails, ": ReferenceError: Can't find variable: nosuchname"},
        // Quotes, backslashes, line and paragraph separators, controls, non-BMP text; a lone surrogate
        // has no UTF-8 form and a NUL ends the text, as before.
        {R"('q"uo\'te \\ \u2028 \u2029 \t\n \u00e9 \u20ac \ud834\udd1e \u0001\u007f \ufffd')", Kind::Text,
         "q\"uo'te \\ \u2028 \u2029 \t\n \u00e9 \u20ac \U0001D11E \x01\x7f \ufffd"},
        {R"('\ud800')", Kind::Text, ""},
        {R"('a\u0000b')", Kind::Text, "a"},
        {"'x'.repeat(200000)", Kind::Text, std::string(200000, 'x')},
    };
    const std::pair<const char*, Task<JsResult> (WebView::*)(const std::string&)> calls[] = {
        {"script", &WebView::EvaluateJavaScript}, {"read", &WebView::ReadJavaScriptValue}};
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        for (const auto& row : rows) {
            const auto task = std::invoke(call, *webView, row.script);
            ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); })) << row.script;
            if (row.kind == Kind::Fails) {
                EXPECT_TRUE(task.IsFaulted()) << row.script;
                try {
                    task.Result();
                } catch (const Error& error) {
                    EXPECT_EQ(error.TypeName(), "JavaScriptError");
                    EXPECT_EQ(error.Message().rfind("script failed: ", 0), 0U) << error.Message();
                    EXPECT_NE(error.Message().find(row.expected), std::string::npos) << error.Message();
                }
                continue;
            }
            if (task.IsFaulted()) {
                ADD_FAILURE() << row.script << " failed";
                continue;
            }
            const auto text = task.Result().text;
            if (row.kind == Kind::None) {
                EXPECT_EQ(text, std::nullopt) << row.script;
            } else if (row.kind == Kind::Json) {
                ASSERT_TRUE(text.has_value()) << row.script;
                EXPECT_EQ(nlohmann::json::parse(*text), nlohmann::json::parse(row.expected)) << row.script;
            } else {
                EXPECT_EQ(text, row.expected) << row.script;
            }
        }
    }
}

// The web process extension answers, so the application's process never reads a script result
// itself: on a web view that never loaded a page (the launch's user-agent probe) and on a page.
TEST_F(DesktopWebViewTest, ScriptsAreAnsweredByTheWebProcessExtension) {
    const auto& impl = dynamic_cast<const Desktop::GtkWebViewImpl&>(webView->Impl());
    using Route = Desktop::GtkWebViewImpl::ScriptRoute;
    EXPECT_EQ(impl.LastScriptRoute(), Route::None);
    EXPECT_TRUE(Evaluate("navigator.userAgent").has_value());
    EXPECT_EQ(impl.LastScriptRoute(), Route::WebProcess);
    LoadHtml("<html><body>answered</body></html>");
    EXPECT_EQ(Evaluate("document.body.textContent"), "answered");
    EXPECT_EQ(impl.LastScriptRoute(), Route::WebProcess);
    EXPECT_THROW(Await(webView->EvaluateJavaScript("throw new Error('x')")), Error);
    EXPECT_EQ(impl.LastScriptRoute(), Route::WebProcess);
    EXPECT_EQ(Await(webView->ReadJavaScriptValue("document.body.textContent")).text, "answered");
    EXPECT_EQ(impl.LastScriptRoute(), Route::WebProcess);
}

// A read runs as it arrives, without the user's action, yet after every script sent before it.
TEST_F(DesktopWebViewTest, ReadsRunWithoutTheUsersActionInTheOrderSent) {
    LoadHtml("<html><body>reads</body></html>");
    EXPECT_EQ(Await(webView->ReadJavaScriptValue("navigator.userActivation.isActive")).text, "false");
    const auto set = webView->EvaluateJavaScript("window.step = 1; document.title = 'one'; 'set'");
    const auto read = webView->ReadJavaScriptValue("window.step + ' ' + document.title");
    const auto again = webView->EvaluateJavaScript("window.step = 2; 'again'");
    const auto last = webView->ReadJavaScriptValue("String(window.step)");
    ASSERT_TRUE(RunUntil([&] { return last.IsCompleted(); }));
    EXPECT_EQ(Await(read).text, "1 one");
    EXPECT_EQ(Await(last).text, "2");
    EXPECT_EQ(Await(set).text, "set");
    EXPECT_EQ(Await(again).text, "again");
}

// Records the page's new-window requests and refuses them, as the application's delegate does once it
// has loaded them in its own web view.
class WindowRequests : public UIDelegate {
public:
    std::vector<std::string> urls;

    std::shared_ptr<WebView> CreateWebView(WebView&, const std::shared_ptr<WebViewConfiguration>&,
                                           const NavigationAction& action) override {
        urls.push_back(action.request.url);
        return nullptr;
    }
};

// A script of the application acts as the user's own action, as on the phone: a page function it calls
// may open a window or enter full screen (in a shown window, as the engine asks). The page on its own
// may not.
TEST_F(DesktopWebViewTest, ScriptsActAsTheUsersOwnAction) {
    auto windows = std::make_shared<WindowRequests>();
    webView->SetUIDelegate(windows);
    auto* view = static_cast<WebKitWebView*>(webView->Impl().NativeWidget());
    int fullScreens = 0;
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer count) -> gboolean {
                         ++*static_cast<int*>(count);
                         return TRUE;
                     }),
                     &fullScreens);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    LoadHtml(
        "<html><body><div id='box'>box</div><script>"
        "window.open('/by-the-page');"
        "function pageOpens(path) { window.open(path); return 'asked'; }"
        "function pageGoesFullScreen() {"
        "  document.getElementById('box').requestFullscreen().catch(function () {}); return 'asked'; }"
        "</script></body></html>");
    ASSERT_TRUE(RunUntil([&] { return Evaluate("document.visibilityState") == "visible"; }));

    EXPECT_EQ(Evaluate("navigator.userActivation.isActive"), "true");
    EXPECT_EQ(Evaluate("pageOpens('/window')"), "asked");
    EXPECT_TRUE(RunUntil([&] { return !windows->urls.empty(); })) << "the window was blocked";
    EXPECT_EQ(Evaluate("pageGoesFullScreen()"), "asked");
    EXPECT_TRUE(RunUntil([&] { return fullScreens == 1; })) << "full screen was refused";
    EXPECT_EQ(windows->urls, std::vector<std::string>{"http://127.0.0.1/window"});
    webView.reset();
    gtk_widget_destroy(window);
}

// The runner that the application's scripts go through sits on the page's global object, where the
// page can neither replace, remove nor shadow it: the application's scripts still run, as the user's
// action.
TEST_F(DesktopWebViewTest, PageCannotTakeOverTheScriptRunner) {
    const std::string runner = Desktop::ScriptMessage::kRunner;
    LoadHtml(
        "<html><body><script>"
        "try { window." +
        runner +
        " = function () {}; } catch (e) {}"
        "try { Object.defineProperty(window, '" +
        runner +
        "', {value: function () {}}); } catch (e) {}"
        "try { delete window." +
        runner +
        "; } catch (e) {}"
        "</script><script>let " +
        runner + " = function () {};</script></body></html>");
    EXPECT_EQ(Evaluate("navigator.userActivation.isActive"), "true");
}

// In a web view without JavaScript the engine's call runs nothing, so no trigger reaches the kept
// script: it fails as the engine's own call failed, and nothing waits for ever.
TEST_F(DesktopWebViewTest, ScriptInAViewWithoutJavaScriptFailsAndNothingHangs) {
    auto preferences = std::make_shared<WebPreferences>();
    preferences->SetJavaScriptEnabled(false);
    auto configuration = std::make_shared<WebViewConfiguration>();
    configuration->SetPreferences(preferences);
    webView = std::make_shared<WebView>(Rect{0, 0, 375, 667}, configuration);
    webView->SetNavigationDelegate(delegate);
    LoadHtml("<html><body>no scripts</body></html>");
    const auto task = webView->EvaluateJavaScript("40 + 2");
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); })) << "the script was left waiting";
    ASSERT_TRUE(task.IsFaulted());
    try {
        task.Result();
    } catch (const Error& error) {
        EXPECT_EQ(error.Message().rfind("script failed: the page did not run the script", 0), 0U)
            << error.Message();
    }
}

// A script whose web process ends under it fails, as it did through the engine's own call; it is not
// taken for a missing extension and run again in the next process (where it would spin again).
TEST_F(DesktopWebViewTest, ScriptWhoseProcessEndsFailsAndIsNotRunAgain) {
    LoadHtml("<html><body>spins</body></html>");
    ASSERT_EQ(Evaluate("'ready'"), "ready");
    const auto spinning = webView->EvaluateJavaScript("while (true) {}");
    RunUntil([] { return false; }, 1);
    webkit_web_view_terminate_web_process(static_cast<WebKitWebView*>(webView->Impl().NativeWidget()));
    ASSERT_TRUE(RunUntil([&] { return spinning.IsCompleted(); })) << "the script was run again";
    EXPECT_TRUE(spinning.IsFaulted());
}

TEST_F(DesktopWebViewTest, ScriptRunsInAWebViewThatNeverLoadedAPage) {
    // The launch reads the engine's user agent from a fresh web view.
    const auto agent = Evaluate("navigator.userAgent");
    ASSERT_TRUE(agent.has_value());
    EXPECT_NE(agent->find("Mozilla/5.0"), std::string::npos);
}

TEST_F(DesktopWebViewTest, HostileValueReadsBackUnchangedThroughTheEngine) {
    const std::string hostile =
        "q\"uo'te \\ back\\\\slash\nline\rreturn \u2028sep\u2029para </script><b>x</b> é €";
    const std::string literal = Tessrin::IOS::JsString::Literal(hostile);
    // In an inline script element, where "</script>" would end the script early.
    LoadHtml("<html><head><script>window.inline = " + literal + ";</script></head><body>x</body></html>");
    EXPECT_EQ(Evaluate("window.inline"), hostile);
    // And in an evaluated script, as the application sends values to the page.
    EXPECT_EQ(Evaluate("(function (v) { window.sent = v; return v; })(" + literal + ")"), hostile);
    EXPECT_EQ(Evaluate("window.sent.length === window.inline.length ? 'same' : 'differs'"), "same");
}

class DesktopNavigationTest : public DesktopWebViewTest {
protected:
    void SetUp() override {
        DesktopWebViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        auto page = [](const std::string& title, const std::string& body) {
            return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
        };
        server.Routes().Get("/start", [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                page("start",
                     "<a id='one' href='/one'>1</a> <a id='two' href='/two'>2</a>"
                     " <a id='blocked' href='/blocked'>b</a>"
                     " <a id='popup' href='/one' target='_blank'>p</a>"
                     " <form id='form' action='/two' method='get'><input name='q' value='v'></form>"),
                "text/html");
        });
        for (const char* name : {"one", "two", "blocked"}) {
            server.Routes().Get(
                std::string("/") + name, [page, name](const httplib::Request&, httplib::Response& res) {
                    res.set_content(page(name, "<a id='back' href='/start'>start</a>"), "text/html");
                });
        }
        // Payloads a page links to: shown as text, or sent as an attachment, which asks to be saved.
        for (const bool attachment : {false, true}) {
            server.Routes().Get(attachment ? "/attachment.json" : "/shown.json",
                                [attachment](const httplib::Request&, httplib::Response& res) {
                                    if (attachment) {
                                        res.set_header("Content-Disposition", "attachment; filename=a.json");
                                    }
                                    res.set_content(R"({"aps": {"alert": "x"}})", "application/json");
                                });
        }
        server.Routes().Get("/cookie", [page](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/; HttpOnly");
            res.set_content(page("cookie", "set"), "text/html");
        });
        server.Start();
    }

    void LoadAndWait(const std::string& path) {
        const int before = delegate->finished;
        webView->LoadRequest(UrlRequest{.url = server.Url(path)});
        ASSERT_TRUE(RunUntil([&] { return delegate->finished > before; })) << "no finish for " << path;
    }

    void ClickAndWait(const std::string& id) {
        const int before = delegate->finished;
        Await(webView->EvaluateJavaScript("document.getElementById('" + id + "').click()"));
        ASSERT_TRUE(RunUntil([&] { return delegate->finished > before; }))
            << "no finish after clicking " << id;
    }

    std::string Title() { return Evaluate("document.title").value_or(""); }

    E2E::LoopbackServer server;
};

TEST_F(DesktopNavigationTest, EveryDecisionIsAnsweredOnceWhileLinksAreClickedThrough) {
    LoadAndWait("/start");
    ClickAndWait("one");
    ClickAndWait("back");
    ClickAndWait("two");
    ClickAndWait("back");
    EXPECT_EQ(Title(), "start");

    ASSERT_EQ(delegate->decisions.size(), 5U);
    EXPECT_EQ(delegate->answered, 5);
    EXPECT_EQ(delegate->decisions[0].type, NavigationType::Other);
    for (std::size_t i = 1; i < delegate->decisions.size(); ++i) {
        EXPECT_EQ(delegate->decisions[i].type, NavigationType::LinkActivated) << delegate->decisions[i].url;
        EXPECT_TRUE(delegate->decisions[i].hasTargetFrame);
    }
    EXPECT_EQ(delegate->decisions[1].url, server.Url("/one"));
    EXPECT_EQ(delegate->started, 5);
    EXPECT_EQ(delegate->committed, 5);
    EXPECT_EQ(delegate->finished, 5);
}

TEST_F(DesktopNavigationTest, NavigationTypesKeepThePhoneValues) {
    LoadAndWait("/start");
    const int before = delegate->finished;
    Await(webView->EvaluateJavaScript("document.getElementById('form').submit()"));
    ASSERT_TRUE(RunUntil([&] { return delegate->finished > before; }));
    EXPECT_EQ(delegate->decisions.back().type, NavigationType::FormSubmitted);

    const int reloaded = delegate->finished;
    webView->Reload();
    ASSERT_TRUE(RunUntil([&] { return delegate->finished > reloaded; }));
    EXPECT_EQ(delegate->decisions.back().type, NavigationType::Reload);

    const int back = delegate->finished;
    ASSERT_TRUE(webView->CanGoBack());
    webView->GoBack();
    ASSERT_TRUE(RunUntil([&] { return delegate->finished > back; }));
    EXPECT_EQ(delegate->decisions.back().type, NavigationType::BackForward);
}

TEST_F(DesktopNavigationTest, CancelledAndDroppedDecisionsLoadNothing) {
    delegate->policy = [](const NavigationAction& action) {
        return action.request.url.find("/blocked") != std::string::npos ? NavigationPolicy::Cancel
                                                                        : NavigationPolicy::Allow;
    };
    LoadAndWait("/start");
    Await(webView->EvaluateJavaScript("document.getElementById('blocked').click()"));
    ASSERT_TRUE(RunUntil([&] { return delegate->answered == 2; }));
    // A dropped handler cancels: the page stays, nothing hangs.
    delegate->dropUnanswered = true;
    Await(webView->EvaluateJavaScript("document.getElementById('one').click()"));
    ASSERT_TRUE(RunUntil([&] { return delegate->decisions.size() == 3; }));
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(Title(), "start");
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(webView->Url(), server.Url("/start"));
}

// The engine takes a link the app's URL parser refuses (a bad escape in the user information) and asks
// for a decision on it as it is: the app's delegates meet it and must decide it themselves.
TEST_F(DesktopNavigationTest, TheEngineAsksToDecideALinkTheAppCannotRead) {
    delegate->policy = [](const NavigationAction& action) {
        return Tessrin::IOS::UrlRules::IsReadable(action.request.url) ? NavigationPolicy::Allow
                                                                      : NavigationPolicy::Cancel;
    };
    LoadAndWait("/start");
    std::string link = server.Url("/one");
    link.insert(link.find("//") + 2, "u:p%zz@");
    Await(webView->EvaluateJavaScript("location.href = " + Tessrin::IOS::JsString::Literal(link)));
    ASSERT_TRUE(RunUntil([&] { return delegate->answered == 2; }));
    EXPECT_EQ(delegate->decisions[1].url, link);
    EXPECT_FALSE(Tessrin::IOS::UrlRules::IsReadable(delegate->decisions[1].url));
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(Title(), "start");
    EXPECT_EQ(delegate->finished, 1);
}

// The engine reads the texts the app refuses as a browser does: a backslash ends the authority, a web
// URL without slashes still has a host, a tab is dropped. It decides on another host than GLib finds
// in the same text, which is why the app reads none of them (and acts on none of them).
TEST_F(DesktopNavigationTest, TheEngineFindsAnotherHostInTheTextsTheAppRefuses) {
    delegate->policy = [](const NavigationAction&) { return NavigationPolicy::Cancel; };
    const struct {
        std::string text;
        std::string engineHost;
    } cases[] = {
        {"http://evil.example\\@127.0.0.1/portal/x", "evil.example"},
        {"http:\\\\evil.example\\@127.0.0.1/portal/x", "evil.example"},
        {"http:/\\evil.example/portal/x", "evil.example"},
        {"http:evil.example/portal/x", "evil.example"},
        {"http://127.0.0.1\t.evil.example/portal/x", "127.0.0.1.evil.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Tessrin::IOS::UrlRules::IsReadable(c.text));
        const std::size_t before = delegate->decisions.size();
        webView->LoadRequest(UrlRequest{.url = c.text});
        ASSERT_TRUE(RunUntil([&] { return delegate->decisions.size() > before; }));
        const std::string decided = delegate->decisions.back().url;
        ASSERT_TRUE(Tessrin::IOS::UrlRules::IsReadable(decided)) << decided;
        EXPECT_EQ(Platform::Uri(decided).Host(), c.engineHost) << decided;
    }
    EXPECT_EQ(delegate->finished, 0);
}

TEST_F(DesktopNavigationTest, NewWindowRequestIsADecisionWithoutTargetFrame) {
    // The scripted click is the user's own action: the popup blocker lets it through.
    LoadAndWait("/start");
    Await(webView->EvaluateJavaScript("document.getElementById('popup').click()"));
    ASSERT_TRUE(RunUntil([&] { return delegate->decisions.size() == 2 && delegate->answered == 2; }));
    EXPECT_FALSE(delegate->decisions.back().hasTargetFrame);
    EXPECT_EQ(delegate->decisions.back().url, server.Url("/one"));
}

TEST_F(DesktopNavigationTest, FailedLoadIsProvisionalAndNeverFinishes) {
    // A port that was bound and released: nothing answers there.
    std::string url;
    {
        E2E::LoopbackServer closed;
        closed.Start();
        url = closed.Url("/gone");
        closed.Stop();
    }
    webView->LoadRequest(UrlRequest{.url = url});
    ASSERT_TRUE(RunUntil([&] { return !delegate->provisionalFailures.empty(); }))
        << "decisions " << delegate->decisions.size() << " answered " << delegate->answered << " started "
        << delegate->started << " committed " << delegate->committed << " finished " << delegate->finished;
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_TRUE(delegate->failures.empty());
}

// What the engine would save by itself is refused with a console line, an attachment of a type it could
// show as well; the same payload without the attachment header is shown.
TEST_F(DesktopNavigationTest, AnAttachmentIsRefusedWithItsLineWhateverItsType) {
    std::vector<std::string> lines;
    Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
    const std::string refused = "Not saved by the engine: " + server.Url("/attachment.json");
    webView->LoadRequest(UrlRequest{.url = server.Url("/attachment.json")});
    const bool said = RunUntil([&] { return std::find(lines.begin(), lines.end(), refused) != lines.end(); });
    LoadAndWait("/shown.json");
    Platform::Console::SetSink({});
    EXPECT_TRUE(said) << "the attachment was not refused with its line";
    EXPECT_NE(Evaluate("document.body.textContent").value_or("").find("alert"), std::string::npos);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.starts_with("Not saved by the engine"); }),
        1);
}

TEST_F(DesktopNavigationTest, RequestCarriesHeadersAndTheCustomUserAgent) {
    webView->SetCustomUserAgent("Mozilla/5.0 TessrinApp/Test");
    const int before = delegate->finished;
    webView->LoadRequest(UrlRequest{.url = server.Url("/one"), .headers = {{"X-Test", "start-page"}}});
    ASSERT_TRUE(RunUntil([&] { return delegate->finished > before; }));
    const auto requests = server.Requests();
    const auto it =
        std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/one"; });
    ASSERT_NE(it, requests.end());
    EXPECT_EQ(it->testHeader, "start-page");
    EXPECT_EQ(it->userAgent, "Mozilla/5.0 TessrinApp/Test");
    EXPECT_EQ(Evaluate("navigator.userAgent"), "Mozilla/5.0 TessrinApp/Test");
}

TEST_F(DesktopNavigationTest, CookiesOfThePageAreInTheDefaultStore) {
    LoadAndWait("/cookie");
    const auto cookies = Await(WebsiteDataStore::Default()->GetAllCookies());
    const auto it =
        std::find_if(cookies.begin(), cookies.end(), [](const Cookie& c) { return c.name == "session"; });
    ASSERT_NE(it, cookies.end());
    EXPECT_EQ(it->value, "abc123");
    EXPECT_EQ(it->domain, "127.0.0.1");
    EXPECT_TRUE(it->httpOnly);
}

// Answers page dialogs later, as the application's alerts do.
class DialogDelegate : public UIDelegate {
public:
    std::vector<std::string> alerts;
    std::vector<std::string> confirms;
    bool confirmAnswer = true;

    void RunJavaScriptAlertPanel(WebView&, const std::string& message,
                                 std::function<void()> completion) override {
        alerts.push_back(message);
        MainLoop::Current().PostAfter(20ms, std::move(completion));
    }
    void RunJavaScriptConfirmPanel(WebView&, const std::string& message,
                                   std::function<void(bool)> completion) override {
        confirms.push_back(message);
        MainLoop::Current().PostAfter(20ms, [completion, answer = confirmAnswer] { completion(answer); });
    }
};

TEST_F(DesktopWebViewTest, AlertAndConfirmReachTheUIDelegateAndThePageGetsTheAnswer) {
    auto dialogs = std::make_shared<DialogDelegate>();
    webView->SetUIDelegate(dialogs);
    LoadHtml("<html><body>dialogs</body></html>");
    // The page blocks in the dialog, so the script is started and its end awaited separately.
    const auto alerted = webView->EvaluateJavaScript("alert('scan:start'); 'after alert'");
    EXPECT_EQ(Await(alerted).text, "after alert");
    EXPECT_EQ(Await(webView->EvaluateJavaScript("confirm('leave?') ? 'yes' : 'no'")).text, "yes");
    dialogs->confirmAnswer = false;
    EXPECT_EQ(Await(webView->EvaluateJavaScript("confirm('again?') ? 'yes' : 'no'")).text, "no");
    EXPECT_EQ(dialogs->alerts, std::vector<std::string>{"scan:start"});
    EXPECT_EQ(dialogs->confirms, (std::vector<std::string>{"leave?", "again?"}));
}

TEST_F(DesktopWebViewTest, ConfirmWithoutUIDelegateIsDeclinedAndNothingHangs) {
    LoadHtml("<html><body>no delegate</body></html>");
    EXPECT_EQ(Await(webView->EvaluateJavaScript("confirm('x') ? 'yes' : 'no'")).text, "no");
}

}  // namespace
