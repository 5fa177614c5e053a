#pragma once

#include <cstdint>
#include <string>

// What the web view and its web process extension say to each other about a script. Shared by both
// sides; neither links the other's code.
namespace Platform::Desktop::ScriptMessage {

// The request's parameters: the script's number and bytes ("(tay)"). The extension keeps it until
// the runner below is called with that number, then runs it and replies with the same name and a kind
// with bytes ("(yay)"): the result's text, nothing, or an error's message.
inline constexpr const char* kEvaluate = "tessrin-evaluate-script";
inline constexpr const char* kRequestType = "(tay)";
inline constexpr const char* kReplyType = "(yay)";

// A script that only reads a value: same request and reply as above, but the extension runs it as it
// arrives, with no trigger and so without the user's action.
inline constexpr const char* kRead = "tessrin-read-value";

// A kept script whose runner will never come: its number and the reason ("(tay)"); the extension
// answers the kept request with the reason as an error. No reply of its own.
inline constexpr const char* kCancel = "tessrin-cancel-script";

// The runner: a function of the extension's on the page's global object that runs a kept script by its
// number. Defined read-only and non-configurable before the page's own scripts run, so the page can
// neither replace nor shadow it. (A world of its own would cost the web process a second global object
// for every page.)
inline constexpr const char* kRunner = "__tessrinRunAppScript";

// Runs script number id, and ends on the runner itself: a function, which the engine never carries
// back as a value.
inline std::string Trigger(std::uint64_t id) {
    return std::string(kRunner) + "(" + std::to_string(id) + "), " + kRunner;
}

enum Kind : unsigned char {
    kText = 0,
    kNoText = 1,
    kError = 2,
};

}  // namespace Platform::Desktop::ScriptMessage
