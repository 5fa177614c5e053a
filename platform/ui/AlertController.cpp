/*
 * Presents a list of actions as an alert and runs the handler of the one tapped. Actions must be
 * added before presenting, because PresentedBy copies their titles into the AlertView; a click
 * comes back to OnClicked with an index into actions_.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/core/Error.h"

namespace Platform {

AlertController::AlertController(std::string title, std::string message, Style style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {}

void AlertController::AddAction(std::string title, ActionStyle style, std::function<void()> handler) {
    actions_.push_back({std::move(title), style, std::move(handler)});
}

void AlertController::SetDismissingAction(std::size_t index) {
    // Actions are counted from zero and must already be added: with two of them, index 2 throws.
    if (index >= actions_.size()) {
        throw Error("no action " + std::to_string(index) + " on the alert " + title_);
    }
    dismissing_ = index;
}

std::optional<std::int64_t> AlertController::DismissingIndex() const {
    if (dismissing_) {
        return static_cast<std::int64_t>(*dismissing_);
    }
    // Without an explicit choice the first Cancel-style action wins; for the actions OK, Cancel
    // the result is 1.
    const auto cancel = std::find_if(actions_.begin(), actions_.end(), [](const Action& action) {
        return action.style == ActionStyle::Cancel;
    });
    if (cancel == actions_.end()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(cancel - actions_.begin());
}

void AlertController::PresentedBy(ViewController& /*presenter*/) {
    std::vector<std::string> titles;
    for (const auto& action : actions_) {
        titles.push_back(action.title);
    }
    // No separate cancel title is passed, so button indexes equal action indexes.
    shown_ = std::make_shared<AlertView>(title_, message_, std::nullopt, std::move(titles));
    shown_->SetCancelButtonIndex(DismissingIndex());
    const std::weak_ptr<AlertController> self = std::static_pointer_cast<AlertController>(shared_from_this());
    shown_->Clicked.Add([self](std::int64_t index) {
        if (const auto alert = self.lock()) {
            alert->OnClicked(index);
        }
    });
    shown_->Show();
}

void AlertController::TapAction(std::size_t index) {
    if (!shown_ || !shown_->IsVisible()) {
        throw Error("the alert " + title_ + " is not on screen");
    }
    shown_->TapButton(static_cast<std::int64_t>(index));
}

void AlertController::OnClicked(std::int64_t index) {
    // Kept alive while its handler runs: dismissing drops the presenter's reference.
    const auto self = std::static_pointer_cast<AlertController>(shared_from_this());
    // A copy, so the handler can change actions_ while it runs; at() throws for an index with no
    // action.
    const auto handler = actions_.at(static_cast<std::size_t>(index)).handler;
    DismissViewController(true);
    if (handler) {
        handler();
    }
}

}  // namespace Platform
