#include "platform/ui/Label.h"

namespace Platform {

void Label::SetText(std::string text) {
    text_ = std::move(text);
    NotifyChanged();
}

void Label::SetFont(Font font) {
    font_ = std::move(font);
    NotifyChanged();
}

void Label::SetTextColor(Color color) {
    textColor_ = color;
    NotifyChanged();
}

void Label::SetAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    NotifyChanged();
}

void Label::SetLines(int lines) {
    lines_ = lines;
    NotifyChanged();
}

}  // namespace Platform
