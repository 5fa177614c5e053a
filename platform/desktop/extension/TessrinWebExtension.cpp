// Runs the application's scripts inside the web process, in the main frame's main world, and answers
// with plain text, so the application's own process never starts a JavaScript engine to read a result.
// A script is kept until the engine's own script call names it (the trigger), so it runs within that
// call, as the user's own action; a script that only reads a value runs as it arrives. The engine's C
// interface is used because it hands over whatever a script threw, null included.
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/desktop/extension/ScriptMessage.h"

namespace {

namespace Message = Platform::Desktop::ScriptMessage;

struct Answer {
    Message::Kind kind;
    std::string text;
};

const Answer kUnsupported{Message::kError, "Unsupported result type"};

struct StringRelease {
    void operator()(OpaqueJSString* text) const { JSStringRelease(text); }
};
using JsString = std::unique_ptr<OpaqueJSString, StringRelease>;

JsString MakeJsString(const char* text) {
    return JsString(JSStringCreateWithUTF8CString(text));
}

// UTF-8 up to the first NUL, as the engine's own script call read strings.
std::string Utf8(JSStringRef text) {
    std::string buffer(JSStringGetMaximumUTF8CStringSize(text), '\0');
    JSStringGetUTF8CString(text, buffer.data(), buffer.size());
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// False when converting the value threw (a symbol, an object whose toString throws).
bool TextOf(JSContextRef context, JSValueRef value, std::string& text) {
    JSValueRef exception = nullptr;
    const JsString string(JSValueToStringCopy(context, value, &exception));
    if (exception != nullptr || string == nullptr) {
        return false;
    }
    text = Utf8(string.get());
    return true;
}

JSValueRef Property(JSContextRef context, JSObjectRef object, const char* name) {
    const JsString key = MakeJsString(name);
    return JSObjectGetProperty(context, object, key.get(), nullptr);
}

// The objects a walk has met, kept from the collector until it ends.
class Seen {
public:
    explicit Seen(JSContextRef context) : context_(context) {}
    ~Seen() {
        for (JSObjectRef object : objects_) {
            JSValueUnprotect(context_, object);
        }
    }
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;

    // False when the object was met before.
    bool Add(JSObjectRef object) {
        if (!objects_.insert(object).second) {
            return false;
        }
        JSValueProtect(context_, object);
        return true;
    }

private:
    JSContextRef context_;
    std::set<JSObjectRef> objects_;
};

constexpr int kDeepestWalk = 64;

bool IsPromise(JSContextRef context, JSValueRef value) {
    const JSValueRef promise = Property(context, JSContextGetGlobalObject(context), "Promise");
    if (promise == nullptr || !JSValueIsObject(context, promise)) {
        return false;
    }
    const JSObjectRef constructor = JSValueToObject(context, promise, nullptr);
    return JSObjectIsConstructor(context, constructor) &&
           JSValueIsInstanceOfConstructor(context, value, constructor, nullptr);
}

// The web view's own script call refused results it could not carry across: functions, symbols,
// promises, and objects holding any of them. The same scripts fail the same way here.
bool Carriable(JSContextRef context, JSValueRef value, Seen& seen, int depth) {
    const JSType type = JSValueGetType(context, value);
    if (type == kJSTypeSymbol) {
        return false;
    }
    if (type != kJSTypeObject) {
        return true;
    }
    const JSObjectRef object = JSValueToObject(context, value, nullptr);
    if (object == nullptr || JSObjectIsFunction(context, object) || IsPromise(context, value)) {
        return false;
    }
    if (depth > kDeepestWalk || !seen.Add(object)) {
        return true;
    }
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    bool carriable = true;
    const std::size_t count = JSPropertyNameArrayGetCount(names);
    for (std::size_t i = 0; carriable && i < count; ++i) {
        const JSValueRef member =
            JSObjectGetProperty(context, object, JSPropertyNameArrayGetNameAtIndex(names, i), nullptr);
        carriable = member == nullptr || Carriable(context, member, seen, depth + 1);
    }
    JSPropertyNameArrayRelease(names);
    return carriable;
}

// The text forms the application has always read: plain values as their text, arrays and plain
// objects as JSON, null and undefined (and big integers, which the view never carried) as no text.
Answer TextForm(JSContextRef context, JSValueRef value) {
    std::string text;
    switch (JSValueGetType(context, value)) {
        case kJSTypeUndefined:
        case kJSTypeNull:
        case kJSTypeBigInt:
            return {Message::kNoText, {}};
        case kJSTypeBoolean:
        case kJSTypeNumber:
        case kJSTypeString:
            TextOf(context, value, text);
            return {Message::kText, text};
        case kJSTypeObject:
            break;
        default:
            return kUnsupported;
    }
    if (Seen seen(context); !Carriable(context, value, seen, 0)) {
        return kUnsupported;
    }
    JSValueRef exception = nullptr;
    if (const JsString json(JSValueCreateJSONString(context, value, 0, &exception)); json != nullptr) {
        return {Message::kText, Utf8(json.get())};
    }
    // A cycle, or a toJSON that threw: the plain text form instead.
    if (!TextOf(context, value, text)) {
        return kUnsupported;
    }
    return {Message::kText, text};
}

// "source:line:column: thrown value", as the web view reported a script's exception; the line and
// column are known for errors only.
std::string ExceptionText(JSContextRef context, JSValueRef exception, const std::string& source) {
    std::string text;
    if (!source.empty()) {
        text = source;
        if (JSValueIsObject(context, exception)) {
            const JSObjectRef error = JSValueToObject(context, exception, nullptr);
            for (const char* place : {"line", "column"}) {
                const JSValueRef number = Property(context, error, place);
                if (number != nullptr && JSValueIsNumber(context, number)) {
                    if (const double at = JSValueToNumber(context, number, nullptr); at > 0) {
                        text += ":" + std::to_string(static_cast<long long>(at));
                    }
                }
            }
        }
        text += ": ";
    }
    std::string thrown;
    return text + (TextOf(context, exception, thrown) ? thrown : "uncaught exception");
}

Answer Evaluate(WebKitWebPage* page, const char* script, gsize length) {
    // Deprecated for pages split across processes; ours keep their frames in one process, and the
    // C interface of the engine is reached no other way.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    const JSGlobalContextRef context = webkit_frame_get_javascript_global_context(frame);
    G_GNUC_END_IGNORE_DEPRECATIONS
    const char* uri = webkit_frame_get_uri(frame);
    const std::string source = uri != nullptr ? uri : "";
    const JsString code(JSStringCreateWithUTF8CString(std::string(script, length).c_str()));
    const JsString sourceUrl = MakeJsString(source.c_str());
    JSValueRef exception = nullptr;
    const JSValueRef value = JSEvaluateScript(context, code.get(), nullptr, sourceUrl.get(), 1, &exception);
    if (exception != nullptr) {
        return {Message::kError, ExceptionText(context, exception, source)};
    }
    if (value == nullptr) {
        return {Message::kNoText, {}};
    }
    return TextForm(context, value);
}

void Reply(WebKitUserMessage* message, const Answer& answer) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, answer.text.data(), answer.text.size(), 1);
    GVariant* parameters = g_variant_new("(y@ay)", static_cast<guchar>(answer.kind), bytes);
    webkit_user_message_send_reply(
        message, webkit_user_message_new(webkit_user_message_get_name(message), parameters));
}

struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using MessageRef = std::unique_ptr<WebKitUserMessage, ObjectRelease>;

// One page's requests that wait for their trigger, by number.
class KeptScripts {
public:
    static KeptScripts& Of(WebKitWebPage* page) {
        static constexpr const char* kKey = "tessrin-kept-scripts";
        if (auto* kept = static_cast<KeptScripts*>(g_object_get_data(G_OBJECT(page), kKey))) {
            return *kept;
        }
        auto kept = std::make_unique<KeptScripts>();
        g_object_set_data_full(G_OBJECT(page), kKey, kept.get(), [](gpointer data) {
            std::unique_ptr<KeptScripts>(static_cast<KeptScripts*>(data));
        });
        return *kept.release();
    }

    void Keep(std::uint64_t id, WebKitUserMessage* message) {
        messages_[id] = MessageRef(WEBKIT_USER_MESSAGE(g_object_ref(message)));
    }

    // The request of that number, no longer kept; null when none is.
    MessageRef Take(std::uint64_t id) {
        const auto found = messages_.find(id);
        if (found == messages_.end()) {
            return nullptr;
        }
        MessageRef message = std::move(found->second);
        messages_.erase(found);
        return message;
    }

private:
    std::map<std::uint64_t, MessageRef> messages_;
};

// The parameters "(tay)": a script's number and bytes (the script, or the reason it will not run).
bool ReadRequest(WebKitUserMessage* message, std::uint64_t& id, std::string& bytes) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(Message::kRequestType))) {
        return false;
    }
    guint64 number = 0;
    GVariant* array = nullptr;
    g_variant_get(parameters, "(t@ay)", &number, &array);
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(array, &length, 1));
    bytes.assign(data != nullptr ? data : "", data != nullptr ? length : 0);
    g_variant_unref(array);
    id = number;
    return true;
}

// The runner: called by the trigger, inside the engine's script call, so the kept script runs while
// that call's user gesture holds.
void RunKept(double number, gpointer page) {
    if (!(number >= 0) || number != std::floor(number)) {
        return;
    }
    const MessageRef message =
        KeptScripts::Of(WEBKIT_WEB_PAGE(page)).Take(static_cast<std::uint64_t>(number));
    std::uint64_t id = 0;
    std::string script;
    if (message && ReadRequest(message.get(), id, script)) {
        Reply(message.get(), Evaluate(WEBKIT_WEB_PAGE(page), script.data(), script.size()));
    }
}

void InstallRunner(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) {
        return;
    }
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* runner = jsc_value_new_function(context, Message::kRunner, G_CALLBACK(RunKept), page, nullptr,
                                              G_TYPE_NONE, 1, G_TYPE_DOUBLE);
    JSCValue* global = jsc_context_get_global_object(context);
    // Neither writable, enumerable nor configurable.
    jsc_value_object_define_property_data(global, Message::kRunner, static_cast<JSCValuePropertyFlags>(0),
                                          runner);
    g_object_unref(global);
    g_object_unref(runner);
    g_object_unref(context);
}

gboolean ReceiveMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    const char* name = webkit_user_message_get_name(message);
    const bool evaluate = g_strcmp0(name, Message::kEvaluate) == 0;
    const bool read = g_strcmp0(name, Message::kRead) == 0;
    if (!evaluate && !read && g_strcmp0(name, Message::kCancel) != 0) {
        return FALSE;
    }
    std::uint64_t id = 0;
    std::string bytes;
    if (!ReadRequest(message, id, bytes)) {
        if (evaluate || read) {
            Reply(message, {Message::kError, "malformed script message"});
        }
        return TRUE;
    }
    if (read) {
        Reply(message, Evaluate(page, bytes.data(), bytes.size()));
    } else if (evaluate) {
        KeptScripts::Of(page).Keep(id, message);
    } else if (const MessageRef kept = KeptScripts::Of(page).Take(id)) {
        Reply(kept.get(), {Message::kError, bytes});
    }
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(InstallRunner),
                     nullptr);
    g_signal_connect(extension, "page-created",
                     G_CALLBACK(+[](WebKitWebExtension*, WebKitWebPage* page, gpointer) {
                         g_signal_connect(page, "user-message-received", G_CALLBACK(ReceiveMessage), nullptr);
                     }),
                     nullptr);
}
