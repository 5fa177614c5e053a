#pragma once

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace Platform {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class Label : public View {
public:
    using View::View;

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    const Font& GetFont() const { return font_; }
    void SetFont(Font font);
    const Color& TextColor() const { return textColor_; }
    void SetTextColor(Color color);
    TextAlignment Alignment() const { return alignment_; }
    void SetAlignment(TextAlignment alignment);
    // 0 lines: no limit.
    int Lines() const { return lines_; }
    void SetLines(int lines);
    int LineBreakMode() const { return lineBreakMode_; }
    void SetLineBreakMode(int mode) { lineBreakMode_ = mode; }

private:
    std::string text_;
    Font font_;
    Color textColor_ = Color::Black();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    int lineBreakMode_ = 0;
};

}  // namespace Platform
