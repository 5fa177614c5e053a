#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace Platform {

class Button : public View {
public:
    using View::View;

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title);
    const Color& TitleColor() const { return titleColor_; }
    void SetTitleColor(Color color);
    const Font& GetFont() const { return font_; }
    void SetFont(Font font);

    // Raised when the user taps the button (the backend or a test calls Tap).
    Event<> TouchUpInside;
    void Tap() { TouchUpInside.Raise(); }

private:
    std::string title_;
    Color titleColor_ = Color::Black();
    Font font_;
};

}  // namespace Platform
