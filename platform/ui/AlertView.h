#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Event.h"

namespace Platform {

// A simple native alert. Button indexes: the cancel button first when there is one, then the others.
class AlertView : public Object {
public:
    AlertView(std::string title, std::string message, std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);

    const std::string& Title() const { return title_; }
    const std::string& Message() const { return message_; }
    const std::vector<std::string>& ButtonTitles() const { return buttons_; }
    // The button that dismisses without a choice (Escape, a window's close): the cancel button, or
    // the cancel-style action of an alert controller; none when every button is a choice.
    std::optional<std::int64_t> CancelButtonIndex() const { return cancelIndex_; }
    void SetCancelButtonIndex(std::int64_t index) { cancelIndex_ = index; }
    bool IsVisible() const { return visible_; }

    // Hands the alert to the backend's presenter.
    void Show();
    // The user's tap: hides the alert, then raises Clicked with the index.
    void TapButton(std::int64_t index);

    Event<std::int64_t> Clicked;

private:
    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    std::optional<std::int64_t> cancelIndex_;
    bool visible_ = false;
};

// The backend's way of showing alerts (a dialog, or a record the simulation answers).
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void Present(const std::shared_ptr<AlertView>& alert) = 0;
};

}  // namespace Platform
