#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace Platform {

// An alert with actions, presented like any controller. Both backends show it through their alert
// presenter (as an alert view whose button indexes are the action indexes), so the user's tap or a
// test's TapAction runs the action's handler after the alert has been dismissed.
class AlertController : public ViewController {
public:
    static constexpr int kActionSheetStyle = 0;
    static constexpr int kAlertStyle = 1;
    static constexpr int kDefaultAction = 0;
    static constexpr int kCancelAction = 1;

    struct Action {
        std::string title;
        int style = kDefaultAction;
        std::function<void()> handler;
    };

    AlertController(std::string title, std::string message, int preferredStyle);

    const std::string& Title() const { return title_; }
    const std::string& Message() const { return message_; }
    int PreferredStyle() const { return preferredStyle_; }
    void AddAction(Action action) { actions_.push_back(std::move(action)); }
    const std::vector<Action>& Actions() const { return actions_; }
    // The alert view the backend shows; null until presented.
    const std::shared_ptr<AlertView>& Shown() const { return shown_; }

    // Dismisses the alert, then runs the action's handler.
    void TapAction(std::size_t index);

protected:
    void PresentedBy(ViewController& presenter) override;

private:
    std::string title_;
    std::string message_;
    int preferredStyle_;
    std::vector<Action> actions_;
    std::shared_ptr<AlertView> shown_;
};

}  // namespace Platform
