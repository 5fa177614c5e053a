#pragma once

// What the web view and its web process extension say to each other about a script. Shared by both
// sides; neither links the other's code.
namespace Platform::Desktop::ScriptMessage {

// The request's parameters: the script's bytes ("ay"). The reply carries the same name and a kind with
// bytes ("(yay)"): the result's text, nothing, or an error's message.
inline constexpr const char* kEvaluate = "tessrin-evaluate-script";
inline constexpr const char* kReplyType = "(yay)";

enum Kind : unsigned char {
    kText = 0,
    kNoText = 1,
    kError = 2,
};

}  // namespace Platform::Desktop::ScriptMessage
