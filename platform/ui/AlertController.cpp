#include "platform/ui/AlertController.h"

#include "platform/core/Backend.h"
#include "platform/core/Error.h"

namespace Platform {

AlertController::AlertController(std::string title, std::string message, int preferredStyle)
    : title_(std::move(title)), message_(std::move(message)), preferredStyle_(preferredStyle) {}

void AlertController::PresentedBy(ViewController& /*presenter*/) {
    std::vector<std::string> titles;
    for (const auto& action : actions_) {
        titles.push_back(action.title);
    }
    shown_ = std::make_shared<AlertView>(title_, message_, std::nullopt, std::move(titles));
    const std::weak_ptr<AlertController> self = std::static_pointer_cast<AlertController>(shared_from_this());
    shown_->Clicked.Add(
        [self](std::int64_t index) {
            if (auto alert = self.lock()) {
                alert->TapAction(static_cast<std::size_t>(index));
            }
        },
        this);
    if (Backend::Has<AlertPresenter>()) {
        shown_->Show();
    }
}

void AlertController::TapAction(std::size_t index) {
    if (index >= actions_.size()) {
        throw Error("no action " + std::to_string(index) + " on the alert " + title_);
    }
    // Keeps itself alive while the presenter lets go of it.
    const auto self = shared_from_this();
    if (shown_ && shown_->IsVisible()) {
        shown_->Clicked.Remove(this);
        shown_->TapButton(static_cast<std::int64_t>(index));
    }
    DismissViewController(true);
    if (actions_[index].handler) {
        actions_[index].handler();
    }
}

}  // namespace Platform
