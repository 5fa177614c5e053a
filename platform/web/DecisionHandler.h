#pragma once

#include <functional>
#include <string>

namespace Platform {

enum class NavigationPolicy { Cancel = 0, Allow = 1 };

// The answer to one navigation decision. It must be answered exactly once: a second answer is a
// programming error (throws), and a handler dropped without an answer cancels the navigation and says
// so on the console, so that no navigation hangs and none slips through by accident.
class DecisionHandler {
public:
    using Answer = std::function<void(NavigationPolicy)>;

    DecisionHandler() = default;
    DecisionHandler(std::string url, Answer answer) : url_(std::move(url)), answer_(std::move(answer)) {}
    DecisionHandler(DecisionHandler&& other) noexcept;
    DecisionHandler& operator=(DecisionHandler&& other) noexcept;
    DecisionHandler(const DecisionHandler&) = delete;
    DecisionHandler& operator=(const DecisionHandler&) = delete;
    ~DecisionHandler();

    void operator()(NavigationPolicy policy);
    bool Answered() const { return answered_; }
    const std::string& Url() const { return url_; }

private:
    void Abandon();

    std::string url_;
    Answer answer_;
    bool answered_ = false;
};

}  // namespace Platform
