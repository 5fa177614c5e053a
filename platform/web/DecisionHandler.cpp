#include "platform/web/DecisionHandler.h"

#include "platform/core/Console.h"
#include "platform/core/Error.h"

namespace Platform {

DecisionHandler::DecisionHandler(DecisionHandler&& other) noexcept
    : url_(std::move(other.url_)), answer_(std::move(other.answer_)), answered_(other.answered_) {
    other.answer_ = nullptr;
    other.answered_ = true;
}

DecisionHandler& DecisionHandler::operator=(DecisionHandler&& other) noexcept {
    if (this != &other) {
        Abandon();
        url_ = std::move(other.url_);
        answer_ = std::move(other.answer_);
        answered_ = other.answered_;
        other.answer_ = nullptr;
        other.answered_ = true;
    }
    return *this;
}

DecisionHandler::~DecisionHandler() {
    Abandon();
}

void DecisionHandler::Abandon() {
    if (answered_ || !answer_) {
        return;
    }
    answered_ = true;
    Console::WriteLine("Navigation decision dropped without an answer; cancelled: " + url_);
    try {
        answer_(NavigationPolicy::Cancel);
    } catch (...) {
        // Destructors must not throw; the navigation is cancelled either way.
    }
}

void DecisionHandler::operator()(NavigationPolicy policy) {
    if (answered_) {
        throw Error("navigation decision answered twice: " + url_);
    }
    answered_ = true;
    if (answer_) {
        answer_(policy);
    }
}

}  // namespace Platform
