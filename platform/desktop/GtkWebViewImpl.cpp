#include "platform/desktop/GtkWebViewImpl.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/desktop/GlibMainLoop.h"
#include "platform/desktop/GtkWebEngine.h"
#include "platform/desktop/GtkWindowSizeHold.h"
#include "platform/desktop/extension/ScriptMessage.h"
#include "platform/web/WebView.h"

namespace Platform::Desktop {
namespace {

NavigationType ToNavigationType(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return NavigationType::LinkActivated;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return NavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return NavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return NavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return NavigationType::FormResubmitted;
        default:
            return NavigationType::Other;
    }
}

NavigationAction ToAction(WebKitNavigationAction* action, bool newWindow) {
    NavigationAction result;
    result.navigationType = ToNavigationType(webkit_navigation_action_get_navigation_type(action));
    result.hasTargetFrame = !newWindow;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (request != nullptr) {
        const char* uri = webkit_uri_request_get_uri(request);
        result.request.url = uri != nullptr ? uri : "";
        const char* method = webkit_uri_request_get_http_method(request);
        result.request.method = method != nullptr ? method : "GET";
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&iter, &name, &value)) {
                result.request.headers[name] = value;
            }
        }
    }
    return result;
}

// With TESSRIN_TRACE_DECISIONS=1 each decision asked of the delegate and its fate is one console line
// ("decision-asked ID URL", "decision-answered ID allow|cancel", "decision-dropped ID"), so a script
// can check that every navigation was answered exactly once.
bool TraceDecisions() {
    static const bool enabled = [] {
        const char* value = std::getenv("TESSRIN_TRACE_DECISIONS");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return enabled;
}

std::uint64_t NextDecisionId() {
    static std::uint64_t last = 0;
    return ++last;
}

// One engine decision, kept until our handler answers it. Dropped unanswered, the DecisionHandler
// has already cancelled it; at process exit the engine is left alone.
class PendingDecision {
public:
    // traceId 0: not traced.
    PendingDecision(WebKitPolicyDecision* decision, std::weak_ptr<void> alive, std::uint64_t traceId)
        : decision_(WEBKIT_POLICY_DECISION(g_object_ref(decision))),
          alive_(std::move(alive)),
          traceId_(traceId) {}
    ~PendingDecision() {
        if (traceId_ != 0 && !answered_) {
            Console::WriteLine("decision-dropped " + std::to_string(traceId_));
        }
        if (!alive_.expired()) {
            g_object_unref(decision_);
        }
    }
    PendingDecision(const PendingDecision&) = delete;
    PendingDecision& operator=(const PendingDecision&) = delete;

    void Answer(NavigationPolicy policy) {
        answered_ = true;
        if (traceId_ != 0) {
            Console::WriteLine("decision-answered " + std::to_string(traceId_) +
                               (policy == NavigationPolicy::Allow ? " allow" : " cancel"));
        }
        if (alive_.expired()) {
            return;
        }
        if (policy == NavigationPolicy::Allow) {
            webkit_policy_decision_use(decision_);
        } else {
            webkit_policy_decision_ignore(decision_);
        }
    }

private:
    WebKitPolicyDecision* decision_;
    std::weak_ptr<void> alive_;
    std::uint64_t traceId_;
    bool answered_ = false;
};

// A page's alert or confirm. Answered inside the engine's signal it is settled there; otherwise it
// is kept until the UI delegate completes it. A completion dropped without a call closes the dialog as
// declined, so the page never waits for ever.
class PendingDialog {
public:
    PendingDialog(WebKitScriptDialog* dialog, std::weak_ptr<void> alive, GtkWidget* view)
        : dialog_(dialog), alive_(std::move(alive)), sizeHold_(std::make_unique<GtkWindowSizeHold>(view)) {}
    ~PendingDialog() {
        if (!held_ || alive_.expired()) {
            return;
        }
        if (!closed_) {
            Console::WriteLine("Page dialog dropped without an answer; declined");
            Close(false);
        }
        webkit_script_dialog_unref(dialog_);
    }
    PendingDialog(const PendingDialog&) = delete;
    PendingDialog& operator=(const PendingDialog&) = delete;

    // Called as the signal handler returns: an open dialog is now answered later.
    void LeaveHandler() {
        inHandler_ = false;
        if (!closed_) {
            webkit_script_dialog_ref(dialog_);
            held_ = true;
        }
    }

    void Close(bool confirmed) {
        if (closed_ || alive_.expired()) {
            return;
        }
        closed_ = true;
        sizeHold_.reset();
        const auto type = webkit_script_dialog_get_dialog_type(dialog_);
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            webkit_script_dialog_confirm_set_confirmed(dialog_, confirmed);
        }
        // Inside the signal the engine settles the dialog itself once the handler returns.
        if (!inHandler_) {
            webkit_script_dialog_close(dialog_);
        }
    }

private:
    WebKitScriptDialog* dialog_;
    std::weak_ptr<void> alive_;
    // The page's script waits for the answer and draws nothing new meanwhile: its window keeps its size.
    std::unique_ptr<GtkWindowSizeHold> sizeHold_;
    bool inHandler_ = true;
    bool held_ = false;
    bool closed_ = false;
};

// A string the engine allocated, freed once copied.
std::string Owned(char* text) {
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

std::string TextForm(JSCValue* value) {
    if (jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value)) {
        return Owned(jsc_value_to_string(value));
    }
    // Arrays and plain objects read as their JSON text.
    if (jsc_value_is_array(value) || (jsc_value_is_object(value) && !jsc_value_is_function(value))) {
        if (char* json = jsc_value_to_json(value, 0)) {
            return Owned(json);
        }
    }
    return Owned(jsc_value_to_string(value));
}

// A load stopped on purpose (a stop, a newer load, a response handed elsewhere), not one that failed.
bool IsCancellation(const GError* error) {
    return error != nullptr &&
           (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            error->domain == WEBKIT_POLICY_ERROR);
}

Error ToError(const GError* error, const std::string& url) {
    Error result(error != nullptr ? error->message : "load failed",
                 IsCancellation(error) ? "OperationCanceledException" : "WebKitError");
    if (error != nullptr) {
        result.AddData("domain", g_quark_to_string(error->domain));
        result.AddData("code", std::to_string(error->code));
    }
    result.AddData("url", url);
    return result;
}

Error ScriptFailure(const std::string& message) {
    return Error("script failed: " + message, "JavaScriptError");
}

// One script on its way: the caller's task and what the answer must update.
struct ScriptCall {
    TaskCompletionSource<JsResult> source;
    std::string script;
    GtkWebEngine* engine;
    std::weak_ptr<void> engineAlive;
    std::weak_ptr<GtkWebViewImpl::ScriptRoute> route;
    // The extension has answered, or the engine's own call has taken the script over.
    bool answered = false;

    void Served(GtkWebViewImpl::ScriptRoute by) const {
        if (const auto last = route.lock()) {
            *last = by;
        }
    }
};

// What a callback of the engine's gets: a share of the call, and the script's number for the trigger.
struct ScriptHandle {
    std::shared_ptr<ScriptCall> call;
    std::uint64_t id = 0;
};

gpointer Hand(std::shared_ptr<ScriptCall> call, std::uint64_t id = 0) {
    return std::make_unique<ScriptHandle>(ScriptHandle{std::move(call), id}).release();
}

std::unique_ptr<ScriptHandle> Adopt(gpointer data) {
    return std::unique_ptr<ScriptHandle>(static_cast<ScriptHandle*>(data));
}

// The engine's own script call: its result is a JavaScript value, read here in the application's
// process. Only when the web process extension is not there to answer.
void EvaluateInEngine(WebKitWebView* view, std::shared_ptr<ScriptCall> call) {
    const std::string script = call->script;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            const auto call = Adopt(data)->call;
            call->Served(GtkWebViewImpl::ScriptRoute::Engine);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (error != nullptr) {
                const Error failure = ScriptFailure(error->message);
                g_error_free(error);
                call->source.TrySetException(std::make_exception_ptr(failure));
                return;
            }
            JsResult js;
            if (value != nullptr && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
                js.text = TextForm(value);
            }
            if (value != nullptr) {
                g_object_unref(value);
            }
            call->source.TrySetResult(std::move(js));
        },
        Hand(std::move(call)));
}

// The extension's answer: a kind and the bytes of a text or of an error's message.
void Settle(ScriptCall& call, GVariant* parameters) {
    if (parameters == nullptr ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(ScriptMessage::kReplyType))) {
        call.source.TrySetException(
            std::make_exception_ptr(ScriptFailure("unreadable answer from the page")));
        return;
    }
    guchar kind = 0;
    GVariant* bytes = nullptr;
    g_variant_get(parameters, "(y@ay)", &kind, &bytes);
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &length, 1));
    std::string text(data != nullptr ? data : "", data != nullptr ? length : 0);
    g_variant_unref(bytes);
    switch (kind) {
        case ScriptMessage::kText:
            call.source.TrySetResult(JsResult{std::move(text)});
            break;
        case ScriptMessage::kNoText:
            call.source.TrySetResult(JsResult{});
            break;
        default:
            call.source.TrySetException(std::make_exception_ptr(ScriptFailure(text)));
            break;
    }
}

void ReadScriptReply(GObject* object, GAsyncResult* result, gpointer data) {
    const auto call = Adopt(data)->call;
    call->answered = true;
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(object), result, &error);
    if (error != nullptr) {
        // Nobody in the web process took the message: no extension there. The script must still run.
        const bool unhandled =
            g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE) != FALSE;
        const Error failure = ScriptFailure(error->message);
        g_error_free(error);
        if (unhandled) {
            if (!call->engineAlive.expired()) {
                call->engine->NoteScriptFallback();
            }
            EvaluateInEngine(WEBKIT_WEB_VIEW(object), call);
            return;
        }
        call->source.TrySetException(std::make_exception_ptr(failure));
        return;
    }
    call->Served(GtkWebViewImpl::ScriptRoute::WebProcess);
    Settle(*call, webkit_user_message_get_parameters(reply));
    g_object_unref(reply);
}

GVariant* Request(std::uint64_t id, const std::string& bytes) {
    GVariant* array = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    return g_variant_new("(t@ay)", static_cast<guint64>(id), array);
}

// The script to the web process extension, under the message's name; its answer settles the call.
void SendToExtension(WebKitWebView* view, const char* name, std::uint64_t id,
                     std::shared_ptr<ScriptCall> call) {
    const std::string& script = call->script;
    webkit_web_view_send_message_to_page(view, webkit_user_message_new(name, Request(id, script)), nullptr,
                                         &ReadScriptReply, Hand(std::move(call)));
}

// The trigger has run. Ending on the runner, a value the engine does not carry, it fails as an invalid
// result (so nothing was decoded here); any other end means the runner never ran the script, and the
// extension, which may still keep it, is told why.
void ReadTriggerEnd(GObject* object, GAsyncResult* result, gpointer data) {
    const auto handle = Adopt(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
    std::string reason = "the page did not run the script";
    if (value != nullptr) {
        g_object_unref(value);
    }
    if (error != nullptr) {
        const bool ran =
            g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT) != FALSE;
        reason += std::string(": ") + error->message;
        g_error_free(error);
        if (ran) {
            return;
        }
    }
    if (!handle->call->answered) {
        webkit_web_view_send_message_to_page(
            WEBKIT_WEB_VIEW(object),
            webkit_user_message_new(ScriptMessage::kCancel, Request(handle->id, reason)), nullptr, nullptr,
            nullptr);
    }
}

}  // namespace

namespace {

template <typename Fn>
auto Invoke(gpointer self, Fn fn) {
    return fn(*static_cast<GtkWebViewImpl*>(self));
}

// A response that asks to be saved rather than shown ("Content-Disposition: attachment"), whatever its
// type: the engine would download it.
bool IsAttachment(WebKitResponsePolicyDecision* decision) {
    SoupMessageHeaders* headers =
        webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(decision));
    char* disposition = nullptr;
    if (headers == nullptr || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
        return false;
    }
    const bool attachment = disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    return attachment;
}

// A response the engine would save by itself (an attachment, a type it cannot show) is refused:
// documents reach the disk only through the application's own download path.
gboolean RefuseWhatTheEngineWouldSave(WebKitPolicyDecision* decision) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response) && !IsAttachment(response)) {
        return FALSE;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    Console::WriteLine(std::string("Not saved by the engine: ") + (uri != nullptr ? uri : ""));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

GtkWebViewImpl::GtkWebViewImpl(GtkWebEngine& engine, WebView& owner, WebKitWebView* view,
                               bool relatedToOpener)
    : engine_(engine), alive_(engine.Alive()), owner_(owner), view_(view), relatedToOpener_(relatedToOpener) {
    g_object_ref_sink(view_);
    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                         // Responses stay with the engine, whose defaults show content.
                         if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
                             return RefuseWhatTheEngineWouldSave(decision);
                         }
                         return Invoke(self, [&](GtkWebViewImpl& impl) {
                             return impl.DecidePolicy(decision,
                                                      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
                         });
                     }),
                     this);
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         Invoke(self, [&](GtkWebViewImpl& impl) { impl.LoadChanged(event); });
                     }),
                     this);
    g_signal_connect(view_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                    gpointer self) -> gboolean {
                         Invoke(self, [&](GtkWebViewImpl& impl) { impl.LoadFailed(event, uri, error); });
                         // No engine error page: the application decides what a failure shows.
                         return TRUE;
                     }),
                     this);
    g_signal_connect(view_, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
                         Invoke(self, [&](GtkWebViewImpl& impl) { impl.ShowScriptDialog(dialog); });
                         return TRUE;
                     }),
                     this);
    g_signal_connect(
        view_, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
            return Invoke(self, [&](GtkWebViewImpl& impl) { return impl.CreateForNewWindow(action); });
        }),
        this);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                         Invoke(self, [&](GtkWebViewImpl& impl) { impl.WebProcessTerminated(reason); });
                     }),
                     this);
}

GtkWebViewImpl::~GtkWebViewImpl() {
    CancelLoadTimeout();
    if (alive_.expired()) {
        // The engine is gone (the process is ending); the toolkit objects go with the process.
        return;
    }
    g_signal_handlers_disconnect_by_data(view_, this);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_))) {
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
    }
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
}

void GtkWebViewImpl::LoadRequest(const UrlRequest& request) {
    WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.c_str());
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
        for (const auto& [name, value] : request.headers) {
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
    }
    if (request.method != "GET" && !request.method.empty()) {
        // The engine's load API issues GET only; say so rather than pretend the method was sent.
        Console::WriteLine("Web view: " + request.method + " loads go out as GET here: " + request.url);
    }
    // The engine has no per-request cache policy or time-out; the time-out is ours.
    webkit_web_view_load_request(view_, uriRequest);
    g_object_unref(uriRequest);
    StartLoadTimeout(request.timeoutSeconds);
}

void GtkWebViewImpl::StartLoadTimeout(double seconds) {
    CancelLoadTimeout();
    if (seconds <= 0) {
        return;
    }
    const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
    loadTimeout_ = MainLoop::Current().PostAfter(delay, [this] {
        loadTimeout_.reset();
        timedOut_ = true;
        // The engine answers the stop with a cancelled load, reported as the time-out.
        webkit_web_view_stop_loading(view_);
    });
}

void GtkWebViewImpl::CancelLoadTimeout() {
    if (loadTimeout_) {
        loadTimeout_->Invalidate();
        loadTimeout_.reset();
    }
}

void GtkWebViewImpl::LoadFileUrl(const std::string& fileUrl, const std::string& /*readAccessUrl*/) {
    webkit_web_view_load_uri(view_, fileUrl.c_str());
}

void GtkWebViewImpl::LoadData(const std::string& data, const std::string& mimeType,
                              const std::string& encoding, const std::string& baseUrl) {
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    webkit_web_view_load_bytes(view_, bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
                               encoding.empty() ? nullptr : encoding.c_str(),
                               baseUrl.empty() ? nullptr : baseUrl.c_str());
    g_bytes_unref(bytes);
}

void GtkWebViewImpl::StopLoading() {
    webkit_web_view_stop_loading(view_);
}
void GtkWebViewImpl::GoBack() {
    webkit_web_view_go_back(view_);
}
bool GtkWebViewImpl::CanGoBack() const {
    return webkit_web_view_can_go_back(view_) != FALSE;
}
void GtkWebViewImpl::Reload() {
    webkit_web_view_reload(view_);
}
bool GtkWebViewImpl::IsLoading() const {
    return webkit_web_view_is_loading(view_) != FALSE;
}

std::optional<std::string> GtkWebViewImpl::Url() const {
    if (provisionalUrl_) {
        return provisionalUrl_;
    }
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr || *uri == '\0') {
        return std::nullopt;
    }
    return std::string(uri);
}

void GtkWebViewImpl::SetCustomUserAgent(const std::string& userAgent) {
    webkit_settings_set_user_agent(webkit_web_view_get_settings(view_), userAgent.c_str());
}

void* GtkWebViewImpl::NativeWidget() {
    return view_;
}

// Scripts act as the user's own action, as on the phone, and only the engine's own script call can
// give them that. Its result, though, is a JavaScript value that this process would start a JavaScript
// engine to read. So the web process extension keeps the script and answers with text, and the engine's
// call only triggers it: the extension runs it within that call, under its user gesture.
// Reads need no gesture and skip the engine's call: the extension runs them as they arrive, which keeps
// the engine's script machinery out of the launch (its reads come before the first page is shown).
Task<JsResult> GtkWebViewImpl::EvaluateJavaScript(const std::string& script) {
    auto call = std::make_shared<ScriptCall>(ScriptCall{{}, script, &engine_, alive_, lastScriptRoute_});
    auto task = call->source.GetTask();
    const std::uint64_t id = engine_.NextScriptId();
    SendToExtension(view_, ScriptMessage::kEvaluate, id, call);
    const std::string trigger = ScriptMessage::Trigger(id);
    webkit_web_view_evaluate_javascript(view_, trigger.c_str(), static_cast<gssize>(trigger.size()), nullptr,
                                        nullptr, nullptr, &ReadTriggerEnd, Hand(std::move(call), id));
    return task;
}

Task<JsResult> GtkWebViewImpl::ReadJavaScriptValue(const std::string& script) {
    auto call = std::make_shared<ScriptCall>(ScriptCall{{}, script, &engine_, alive_, lastScriptRoute_});
    auto task = call->source.GetTask();
    SendToExtension(view_, ScriptMessage::kRead, engine_.NextScriptId(), std::move(call));
    return task;
}

bool GtkWebViewImpl::DecidePolicy(WebKitPolicyDecision* decision, bool newWindow) {
    const auto delegate = owner_.GetNavigationDelegate();
    if (!delegate) {
        return false;
    }
    WebKitNavigationAction* engineAction =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const NavigationAction action = ToAction(engineAction, newWindow);
    const std::uint64_t traceId = TraceDecisions() ? NextDecisionId() : 0;
    if (traceId != 0) {
        Console::WriteLine("decision-asked " + std::to_string(traceId) + " " + action.request.url);
    }
    auto pending = std::make_shared<PendingDecision>(decision, alive_, traceId);
    std::weak_ptr<std::string> allowedUrl;
    if (!newWindow) {
        allowedUrl = allowedUrl_;
    }
    DecisionHandler handler(
        action.request.url, [pending, allowedUrl, url = action.request.url](NavigationPolicy policy) {
            if (const auto target = allowedUrl.lock(); target && policy == NavigationPolicy::Allow) {
                *target = url;
            }
            pending->Answer(policy);
        });
    GlibMainLoop::Guarded([&] { delegate->DecidePolicy(owner_, action, std::move(handler)); });
    return true;
}

void GtkWebViewImpl::TakeAllowedUrl() {
    if (!allowedUrl_->empty()) {
        provisionalUrl_ = std::exchange(*allowedUrl_, {});
    }
}

void GtkWebViewImpl::LoadChanged(int loadEvent) {
    const auto delegate = owner_.GetNavigationDelegate();
    switch (loadEvent) {
        case WEBKIT_LOAD_STARTED:
            TakeAllowedUrl();
            failed_ = false;
            if (delegate) {
                GlibMainLoop::Guarded([&] { delegate->DidStartProvisionalNavigation(owner_); });
            }
            break;
        case WEBKIT_LOAD_REDIRECTED:
            TakeAllowedUrl();
            break;
        case WEBKIT_LOAD_COMMITTED:
            provisionalUrl_.reset();
            CancelLoadTimeout();
            if (delegate) {
                GlibMainLoop::Guarded([&] { delegate->DidCommitNavigation(owner_); });
            }
            break;
        case WEBKIT_LOAD_FINISHED:
            if (delegate && !failed_) {
                GlibMainLoop::Guarded([&] { delegate->DidFinishNavigation(owner_); });
            }
            break;
        default:
            break;
    }
}

void GtkWebViewImpl::LoadFailed(int loadEvent, const char* failingUri, const GError* error) {
    failed_ = true;
    provisionalUrl_.reset();
    CancelLoadTimeout();
    const bool timedOut = std::exchange(timedOut_, false);
    const auto delegate = owner_.GetNavigationDelegate();
    if (!delegate) {
        return;
    }
    Error failure = ToError(error, failingUri != nullptr ? failingUri : "");
    if (timedOut) {
        failure = Error("The request timed out.", "WebKitError");
        failure.AddData("code", "timed-out");
        failure.AddData("url", failingUri != nullptr ? failingUri : "");
    }
    // Before the commit nothing of the new page was shown: a provisional failure.
    if (loadEvent == WEBKIT_LOAD_COMMITTED) {
        GlibMainLoop::Guarded([&] { delegate->DidFailNavigation(owner_, failure); });
    } else {
        GlibMainLoop::Guarded([&] { delegate->DidFailProvisionalNavigation(owner_, failure); });
    }
}

void GtkWebViewImpl::WebProcessTerminated(int reason) {
    const char* uri = webkit_web_view_get_uri(view_);
    Console::WriteLine("Web content process ended (reason " + std::to_string(reason) + ") showing " +
                       (uri != nullptr ? uri : "nothing"));
    // The load in progress went with the process; the engine reports no end of it.
    provisionalUrl_.reset();
    CancelLoadTimeout();
    timedOut_ = false;
    // A process this application ended on purpose is no loss to recover from.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        return;
    }
    GlibMainLoop::Guarded([&] { owner_.WebContentProcessEnded(); });
}

void GtkWebViewImpl::ShowScriptDialog(WebKitScriptDialog* dialog) {
    auto pending = std::make_shared<PendingDialog>(dialog, alive_, GTK_WIDGET(view_));
    const std::string message = webkit_script_dialog_get_message(dialog);
    const auto delegate = owner_.GetUIDelegate() ? owner_.GetUIDelegate() : std::make_shared<UIDelegate>();
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            GlibMainLoop::Guarded([&] {
                delegate->RunJavaScriptAlertPanel(owner_, message, [pending] { pending->Close(true); });
            });
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            GlibMainLoop::Guarded([&] {
                delegate->RunJavaScriptConfirmPanel(owner_, message,
                                                    [pending](bool confirmed) { pending->Close(confirmed); });
            });
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // Leaving a page is never held up by the page.
            pending->Close(true);
            break;
        default:
            // A prompt has no panel here; the page receives no text.
            pending->Close(false);
            break;
    }
    pending->LeaveHandler();
}

GtkWidget* GtkWebViewImpl::CreateForNewWindow(WebKitNavigationAction* engineAction) {
    const auto delegate = owner_.GetUIDelegate();
    if (!delegate) {
        return nullptr;
    }
    const NavigationAction action = ToAction(engineAction, true);
    std::shared_ptr<WebView> created;
    engine_.SetOpener(view_);
    GlibMainLoop::Guarded([&] { created = delegate->CreateWebView(owner_, owner_.Configuration(), action); });
    engine_.SetOpener(nullptr);
    if (!created) {
        return nullptr;
    }
    auto* impl = dynamic_cast<GtkWebViewImpl*>(&created->Impl());
    if (impl == nullptr || !impl->RelatedToOpener()) {
        Console::WriteLine("New window refused: the web view returned for it was not made for this request");
        return nullptr;
    }
    // The returned view stays owned by whoever made it; the engine keeps a reference of its own.
    return GTK_WIDGET(impl->view_);
}

}  // namespace Platform::Desktop
