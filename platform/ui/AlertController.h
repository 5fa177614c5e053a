#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace Platform {

// An alert with actions that a view controller presents. Once presented it shows as the backend's
// native alert (one button per action, in order); a tap dismisses it and then runs that action's
// handler, as the platform does.
class AlertController : public ViewController {
public:
    enum class Style { ActionSheet = 0, Alert = 1 };
    enum class ActionStyle { Default = 0, Cancel = 1, Destructive = 2 };
    struct Action {
        std::string title;
        ActionStyle style = ActionStyle::Default;
        std::function<void()> handler;
    };

    AlertController(std::string title, std::string message, Style style);

    void AddAction(std::string title, ActionStyle style, std::function<void()> handler = nullptr);
    // The action that only dismisses the alert, which Escape or a window's close runs: the first
    // cancel-style action unless one of another style is named here.
    void SetDismissingAction(std::size_t index);

    const std::string& Title() const { return title_; }
    const std::string& Message() const { return message_; }
    Style PreferredStyle() const { return style_; }
    const std::vector<Action>& Actions() const { return actions_; }
    // The native alert that shows it; null until presented.
    const std::shared_ptr<AlertView>& Shown() const { return shown_; }

    // The user's tap on an action of the presented alert.
    void TapAction(std::size_t index);

protected:
    void PresentedBy(ViewController& presenter) override;

private:
    std::optional<std::int64_t> DismissingIndex() const;
    void OnClicked(std::int64_t index);

    std::string title_;
    std::string message_;
    Style style_;
    std::vector<Action> actions_;
    std::optional<std::size_t> dismissing_;
    std::shared_ptr<AlertView> shown_;
};

}  // namespace Platform
