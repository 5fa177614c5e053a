// Runs the application's scripts inside the web process, in the main frame's main world, and answers
// with plain text, so the application's own process never starts a JavaScript engine to read a result.
// The engine's C interface is used because it hands over whatever a script threw, null included.
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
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
    webkit_user_message_send_reply(message, webkit_user_message_new(Message::kEvaluate, parameters));
}

gboolean ReceiveMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), Message::kEvaluate) != 0) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
        Reply(message, {Message::kError, "malformed script message"});
        return TRUE;
    }
    gsize length = 0;
    const auto* script = static_cast<const char*>(g_variant_get_fixed_array(parameters, &length, 1));
    Reply(message, Evaluate(page, script != nullptr ? script : "", length));
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created",
                     G_CALLBACK(+[](WebKitWebExtension*, WebKitWebPage* page, gpointer) {
                         g_signal_connect(page, "user-message-received", G_CALLBACK(ReceiveMessage), nullptr);
                     }),
                     nullptr);
}
