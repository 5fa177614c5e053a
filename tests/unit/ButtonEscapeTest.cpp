// The button Escape presses: the frontmost shown one that only closes its screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace Platform {
namespace {

std::shared_ptr<Button> EscapeButton() {
    auto button = std::make_shared<Button>();
    button->SetAnswersEscape(true);
    return button;
}

TEST(ButtonEscapeTest, TheFrontmostShownButtonThatAnswersEscapeIsPressed) {
    View root;
    EXPECT_EQ(Button::ForEscape(root), nullptr);

    const auto page = std::make_shared<View>();
    const auto plain = std::make_shared<Button>();
    page->AddSubview(plain);
    root.AddSubview(page);
    EXPECT_EQ(Button::ForEscape(root), nullptr) << "a button that does not only close";

    const auto back = EscapeButton();
    page->AddSubview(back);
    EXPECT_EQ(Button::ForEscape(root), back);

    // A screen laid over the page: its button first, however deep it sits.
    const auto screen = std::make_shared<View>();
    const auto strip = std::make_shared<View>();
    const auto close = EscapeButton();
    strip->AddSubview(close);
    screen->AddSubview(strip);
    screen->AddSubview(std::make_shared<View>());
    root.AddSubview(screen);
    EXPECT_EQ(Button::ForEscape(root), close);

    // Not shown, itself or inside a view that is not: the next one down.
    for (const auto& hide : {std::function<void(bool)>([&](bool h) { close->SetHidden(h); }),
                             std::function<void(bool)>([&](bool h) { strip->SetHidden(h); }),
                             std::function<void(bool)>([&](bool h) { screen->SetAlpha(h ? 0 : 1); })}) {
        hide(true);
        EXPECT_EQ(Button::ForEscape(root), back);
        hide(false);
        EXPECT_EQ(Button::ForEscape(root), close);
    }
    screen->RemoveFromSuperview();
    EXPECT_EQ(Button::ForEscape(root), back);
}

}  // namespace
}  // namespace Platform
