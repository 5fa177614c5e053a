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
    // The button that only dismisses the alert, which Escape or a window's close presses: the cancel
    // button unless the alert names another or none; none when every button acts (the alert stays).
    std::optional<std::int64_t> CancelButtonIndex() const { return cancelIndex_; }
    void SetCancelButtonIndex(std::optional<std::int64_t> index);
    bool IsVisible() const { return visible_; }
    // A path or an address: shown on one line, shortened where it does not fit.
    bool MessageOnOneLine() const { return messageOnOneLine_; }
    void SetMessageOnOneLine(bool oneLine) { messageOnOneLine_ = oneLine; }

    // Hands the alert to the backend's presenter.
    void Show();
    // The user's tap: hides the alert, then raises Clicked with the index.
    void TapButton(std::int64_t index);
    // Whether a close without a choice (Escape, a window's close) takes the alert away: it has a
    // dismissing button, or no button at all.
    bool Closable() const;
    // That close: presses the dismissing button, or hides a button-less alert without a click. An
    // alert that is not closable stays as it is: false.
    bool Close();

    Event<std::int64_t> Clicked;

private:
    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    std::optional<std::int64_t> cancelIndex_;
    bool messageOnOneLine_ = false;
    bool visible_ = false;
};

// The backend's way of showing alerts (a dialog, or a record the simulation answers).
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void Present(const std::shared_ptr<AlertView>& alert) = 0;
};

}  // namespace Platform
