// Hands a recognised code to the page: parsed, reported, then delivered by a script or a URL load chosen
// by the scan request. A barcode is outside input: it enters scripts only as an escaped string literal
// and URLs only percent-encoded.
#include <string>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextUtil.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "scanning/BarcodeParser.h"
#include "scanning/ScanClock.h"
#include "services/AnalyticsManager.h"
#include "shell/AppDelegate.h"
#include "web/JsString.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {
namespace {

// What the two engines hand over.
struct ScanInput {
    // The text given to the parser, and the one reported to analytics next to the parsed value.
    // For a kit scan it is the raw bytes, for a camera scan the decoded string.
    std::string codeText;
    std::string symbology;
    // Delivered in place of the parsed value when the parser returns an empty one.
    std::string fallback;
    std::string eventPrefix;
    bool kit = false;
    BarcodeParser::CodeData data = BarcodeParser::CodeData::Text;
};

// Writes only for kit scans; a camera scan passes through the same calls silently. Each line ends
// with the current time, so the lines before and after parsing show how long it took.
void KitLog(const ScanInput& input, const std::string& prefix) {
    if (input.kit) {
        Platform::Console::WriteLine(prefix + ScanClock::Now(Texts::ScanResultTimeFormat));
    }
}

std::string UrlValue(const std::string& value) {
    // Everything outside this set is encoded, including the characters that structure a URL:
    // "a&b=1" becomes "a%26b%3D1" and so stays one value. The set is built once and shared by
    // later calls.
    static const Platform::AllowedCharacters unreserved(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return Platform::AddPercentEncoding(value, unreserved);
}

// Undoes the hiding done when the camera overlay opens. The script deliveries call it after their
// evaluation, whether or not that succeeded.
void ShowStatusBar() {
    Platform::Application::Shared().SetStatusBarHidden(false);
}

// Evaluates a result script; a failing page costs the result, never the application.
Platform::Task<bool> EvaluateResultScript(std::string script) {
    try {
        // Thrown rather than returned, so that a missing web view is logged by the same handler as
        // a failing script.
        if (!TessrinWkController::SharedWebView) {
            throw Platform::Error("no web view for the scan result");
        }
        const auto evaluation = TessrinWkController::SharedWebView->EvaluateJavaScript(script);
        co_await evaluation;
        co_return true;
    } catch (const std::exception& e) {
        // The error ends here and the caller gets false. The callers in this file ignore the
        // result, so their indicator and event steps run after a failure too.
        AnalyticsManager::Instance().LogError(e.what());
    }
    co_return false;
}

// Only the configured target is lowercased, so the constant has to be lowercase for the comparison
// to match.
bool TargetIsUrl() {
    return Platform::TextUtil::ToLowerAscii(TessrinWkController::ScanResultTarget) == Texts::UrlResultTarget;
}

// Shared by multi scans and by single scans of the second kind. The text is taken by value because
// the coroutine may still need it after its caller has returned.
Platform::Task<void> DeliverBatchText(std::string text) {
    if (TargetIsUrl()) {
        TessrinWkController::LoadUrl(AppDelegate::BaseUrl + Texts::ScanResultPath + UrlValue(text));
        AnalyticsManager::Instance().LogEvent(Texts::ScanEventName, Texts::ScanKind2UrlEventValue);
        co_return;
    }
    const auto evaluation = EvaluateResultScript(Texts::ScanKind2ScriptPrefix + JsString::Literal(text) +
                                                 Texts::ScanScriptSuffix);
    co_await evaluation;
    TessrinWkController::SetIndicatorVisible(false, false);
    ShowStatusBar();
    AnalyticsManager::Instance().LogEvent(Texts::ScanEventName, Texts::ScanKind2ScriptEventValue);
}

// Parses, reports, then delivers by one route. The input is owned by the coroutine, but the
// controller is only referenced and has to outlive the task.
Platform::Task<void> SendResult(TessrinWkController& controller, ScanInput input) {
    KitLog(input, Texts::ScanResultLogPrefix);
    const auto result = BarcodeParser::Instance().Parse(input.codeText, input.data);
    KitLog(input, Texts::ScanParsedLogPrefix);
    // Logged before a route is chosen, so the scan is counted even if its delivery fails. It
    // carries the parsed value, which may be empty, not the fallback.
    AnalyticsManager::Instance().LogEvent(
        Texts::ScanEventName, input.eventPrefix + input.symbology + Texts::ScanEventSymbologySeparator +
                                  input.codeText + Texts::ScanEventValueSeparator + result.Value);
    const std::string value = !result.Value.empty() ? result.Value : input.fallback;
    const std::string kind = TessrinWkController::ScanKind;

    // A scan parameter takes precedence over the kind, which is looked at only when the parameter
    // is empty. A kind that matches none of the three delivers nothing.
    if (!controller.ScanParameter.empty()) {
        const auto evaluation = EvaluateResultScript(
            Texts::ScanParameterScriptPrefix + JsString::Literal(value) + Texts::ScanScriptSeparator +
            JsString::Literal(controller.ScanParameter) + Texts::ScanScriptSuffix);
        co_await evaluation;
        TessrinWkController::SetIndicatorVisible(false, false);
        ShowStatusBar();
        AnalyticsManager::Instance().LogEvent(Texts::ScanEventName, Texts::ScanParameterEventValue);
    } else if (kind == Texts::ScanKindText1) {
        // The first non-empty URL wins, and the script is used only when both are empty. The value
        // is appended at the very end, so a configured URL has to stop where the value belongs, as
        // in "scan?code=".
        if (!TessrinWkController::ScanResultUrl.empty()) {
            TessrinWkController::LoadUrl(TessrinWkController::ScanResultUrl + UrlValue(value));
        } else if (!TessrinWkController::ScanResultFallbackUrl.empty()) {
            TessrinWkController::LoadUrl(TessrinWkController::ScanResultFallbackUrl + UrlValue(value));
        } else {
            const auto evaluation = EvaluateResultScript(
                Texts::ScanKind1ScriptPrefix + JsString::Literal(value) + Texts::ScanKind1ScriptSuffix);
            co_await evaluation;
            TessrinWkController::SetIndicatorVisible(false, false);
        }
    } else if (kind == Texts::ScanKindText2) {
        KitLog(input, Texts::ScanKind2LogPrefix);
        const auto delivery = DeliverBatchText(value);
        co_await delivery;
    } else if (kind == Texts::ScanKindText3) {
        // A copy, because the replacement works in place and the controller's own segment must
        // stay unchanged. Every occurrence of the kind's text is removed, and what is left becomes
        // the script's second argument.
        std::string segment = controller.ScanPathSegment;
        Platform::TextUtil::ReplaceAll(segment, Texts::ScanKindText3, "");
        const auto evaluation = EvaluateResultScript(Texts::ScanKind3ScriptPrefix + JsString::Literal(value) +
                                                     Texts::ScanScriptSeparator + JsString::Literal(segment) +
                                                     Texts::ScanScriptSuffix);
        co_await evaluation;
        TessrinWkController::SetIndicatorVisible(false, false);
        ShowStatusBar();
        AnalyticsManager::Instance().LogEvent(Texts::ScanEventName, Texts::ScanKind3EventValue);
    }
}

}  // namespace

// Plain functions that hand a finished input to the coroutine; inside coroutines every awaited task is
// a named local, as this compiler frees temporaries of a co_await expression twice.
Platform::Task<void> TessrinWkController::SendScanResultAsync(
    std::shared_ptr<Platform::MachineReadableCodeObject> code) {
    // The initialisers follow the field order of ScanInput. Text and fallback are the same string
    // here, so an empty parse result delivers the code exactly as it was read.
    ScanInput input{code->StringValue(),          code->Type(), code->StringValue(),
                    Texts::CameraScanEventPrefix, false,        BarcodeParser::DataOf(*code)};
    return SendResult(*this, std::move(input));
}

Platform::Task<void> TessrinWkController::SendScanResultAsync(
    std::shared_ptr<Platform::BarcodeKitCode> code) {
    // The parser gets the raw bytes, zero bytes included, while the kit's own text serves as the
    // fallback. The code is read completely before the coroutine starts, so the task does not
    // depend on it.
    ScanInput input{std::string(code->RawData().begin(), code->RawData().end()),
                    code->SymbologyName(),
                    code->Data(),
                    Texts::KitScanEventPrefix,
                    true,
                    BarcodeParser::DataOf(*code)};
    return SendResult(*this, std::move(input));
}

// The text skips the parser and the per-scan event; only the result target decides how it is
// delivered.
Platform::Task<void> TessrinWkController::SendMultiScanResultAsync(std::string text) {
    return DeliverBatchText(std::move(text));
}

}  // namespace Tessrin::IOS::Views
