#pragma once

#include <memory>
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

    // A button that only closes its screen (Close, Cancel): the Escape key presses it while it shows.
    bool AnswersEscape() const { return answersEscape_; }
    void SetAnswersEscape(bool answers) { answersEscape_ = answers; }
    // The button Escape presses in the tree under root: the frontmost one that answers Escape, among
    // views that are shown (neither hidden nor transparent, nor inside one that is); null when none does.
    static std::shared_ptr<Button> ForEscape(const View& root);

private:
    std::string title_;
    Color titleColor_ = Color::Black();
    Font font_;
    bool answersEscape_ = false;
};

}  // namespace Platform
