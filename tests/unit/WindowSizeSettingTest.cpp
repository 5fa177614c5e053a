// TESSRIN_WINDOW_SIZE as the desktop window reads it: sizes that open as given, sizes raised to the
// smallest window with a word about it, and text refused with what is wrong with it.
#include "platform/desktop/WindowSizeSetting.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"

namespace Platform::Desktop {
namespace {

TEST(WindowSizeSettingTest, OpensAtTheSizeGivenOrRaisedToTheSmallestWindow) {
    const struct {
        std::string text;
        Size size;
        bool raised;
    } cases[] = {
        {"360x640", {360, 640}, false},   {"240x320", {240, 320}, false}, {"8192x8192", {8192, 8192}, false},
        {"0375x0667", {375, 667}, false}, {"10x10", {240, 320}, true},    {"100x900", {240, 900}, true},
        {"900x300", {900, 320}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reading = WindowSizeSetting::Read(c.text);
        EXPECT_EQ(reading.size, c.size);
        ASSERT_EQ(reading.note.has_value(), c.raised);
        if (c.raised) {
            EXPECT_EQ(*reading.note,
                      "TESSRIN_WINDOW_SIZE=" + c.text +
                          " is smaller than the smallest window, 240x320: the window opens at " +
                          std::to_string(static_cast<int>(c.size.width)) + "x" +
                          std::to_string(static_cast<int>(c.size.height)));
        }
    }
}

TEST(WindowSizeSettingTest, RefusesWhatIsNoSizeOrLargerThanAnyWindow) {
    const std::string notASize = ": the size must read WIDTHxHEIGHT in whole pixels above 0, such as 360x640";
    const std::string tooLarge = ": the window can be at most 8192x8192";
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {"abc", notASize},
        {"375", notASize},
        {"375x", notASize},
        {"x667", notASize},
        {"375x667x", notASize},
        {"375X667", notASize},
        {"-375x667", notASize},
        {"+375x667", notASize},
        {" 375x667", notASize},
        {"375x667 ", notASize},
        {"0x667", notASize},
        {"375x0", notASize},
        {"1.5x667", notASize},
        {"99999x99999", tooLarge},
        {"8193x600", tooLarge},
        {"600x8193", tooLarge},
        {"99999999999999999999999x600", tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            WindowSizeSetting::Read(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "TESSRIN_WINDOW_SIZE=" + c.text + c.said);
        }
    }
}

}  // namespace
}  // namespace Platform::Desktop
