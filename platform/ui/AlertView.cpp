#include "platform/ui/AlertView.h"

#include "platform/core/Backend.h"
#include "platform/core/Error.h"

namespace Platform {

AlertView::AlertView(std::string title, std::string message, std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)) {
    if (cancelButtonTitle) {
        buttons_.push_back(*cancelButtonTitle);
        cancelIndex_ = 0;
    }
    buttons_.insert(buttons_.end(), otherButtonTitles.begin(), otherButtonTitles.end());
}

void AlertView::SetCancelButtonIndex(std::optional<std::int64_t> index) {
    if (index && (*index < 0 || *index >= static_cast<std::int64_t>(buttons_.size()))) {
        throw Error("no button " + std::to_string(*index) + " on the alert " + title_);
    }
    cancelIndex_ = index;
}

void AlertView::Show() {
    visible_ = true;
    Backend::Get<AlertPresenter>().Present(std::static_pointer_cast<AlertView>(shared_from_this()));
}

void AlertView::TapButton(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(buttons_.size())) {
        throw Error("no button " + std::to_string(index) + " on the alert " + title_);
    }
    visible_ = false;
    Clicked.Raise(index);
}

bool AlertView::Closable() const {
    return buttons_.empty() || cancelIndex_.has_value();
}

bool AlertView::Close() {
    if (!Closable()) {
        return false;
    }
    if (cancelIndex_) {
        TapButton(*cancelIndex_);
    } else {
        visible_ = false;
    }
    return true;
}

}  // namespace Platform
