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

}  // namespace Platform
