#include "platform/ui/Button.h"

namespace Platform {

void Button::SetTitle(std::string title) {
    title_ = std::move(title);
    NotifyChanged();
}

void Button::SetTitleColor(Color color) {
    titleColor_ = color;
    NotifyChanged();
}

void Button::SetFont(Font font) {
    font_ = std::move(font);
    NotifyChanged();
}

std::shared_ptr<Button> Button::ForEscape(const View& root) {
    // Later subviews lie over earlier ones: they are searched first.
    const auto& subviews = root.Subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& view = *it;
        if (view->Hidden() || view->Alpha() <= 0) {
            continue;
        }
        if (auto found = ForEscape(*view)) {
            return found;
        }
        if (auto button = std::dynamic_pointer_cast<Button>(view); button && button->AnswersEscape()) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace Platform
