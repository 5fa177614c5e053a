#include "platform/ui/AlertController.h"

#include <optional>

#include "platform/core/Error.h"

namespace Platform {

AlertController::AlertController(std::string title, std::string message, Style style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {}

void AlertController::AddAction(std::string title, ActionStyle style, std::function<void()> handler) {
    actions_.push_back({std::move(title), style, std::move(handler)});
}

void AlertController::PresentedBy(ViewController& /*presenter*/) {
    std::vector<std::string> titles;
    std::optional<std::int64_t> cancel;
    for (const auto& action : actions_) {
        if (!cancel && action.style == ActionStyle::Cancel) {
            cancel = static_cast<std::int64_t>(titles.size());
        }
        titles.push_back(action.title);
    }
    shown_ = std::make_shared<AlertView>(title_, message_, std::nullopt, std::move(titles));
    if (cancel) {
        shown_->SetCancelButtonIndex(*cancel);
    }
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
    const auto handler = actions_.at(static_cast<std::size_t>(index)).handler;
    DismissViewController(true);
    if (handler) {
        handler();
    }
}

}  // namespace Platform
