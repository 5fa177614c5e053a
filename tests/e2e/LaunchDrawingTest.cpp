// What the window draws at every launch: the launch image and the activity indicator, drawn the cheap
// way (the image decoded at the size shown, the spinner without the toolkit's vector-icon loader).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/WindowPicture.h"

namespace {

using namespace Platform;

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A picture for a screen twice as large as the window, one colour in each quarter.
void WriteQuartersPicture(const std::string& path) {
    constexpr int kWidth = 750;
    constexpr int kHeight = 1334;
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
    const guint32 colours[] = {0xff000000, 0x00ff0000, 0x0000ff00, 0xffffff00};
    for (int quarter = 0; quarter < 4; ++quarter) {
        GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(picture, (quarter % 2) * kWidth / 2,
                                                   (quarter / 2) * kHeight / 2, kWidth / 2, kHeight / 2);
        gdk_pixbuf_fill(part, colours[quarter]);
        g_object_unref(part);
    }
    gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
}

// The colour at a point of a saved window picture as 0xRRGGBB; 0 when it cannot be read.
guint32 ColourAt(const std::string& path, int x, int y) {
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (picture == nullptr) {
        return 0;
    }
    const guchar* p = gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                      x * gdk_pixbuf_get_n_channels(picture);
    const guint32 colour = (guint32{p[0]} << 16) | (guint32{p[1]} << 8) | p[2];
    g_object_unref(picture);
    return colour;
}

class LaunchDrawingTest : public E2E::DesktopFixture {
protected:
    void Show(const std::shared_ptr<Window>& window) {
        window->SetHidden(false);
        Application::Shared().SetKeyWindow(window.get());
        Application::Shared().Note("window key and visible");
        RunUntil([] { return false; }, 1);
    }

    void TearDown() override {
        Application::Shared().SetKeyWindow(nullptr);
        E2E::DesktopFixture::TearDown();
    }
};

TEST_F(LaunchDrawingTest, LaunchImageForALargerScreenFillsTheWindow) {
    const std::string imagePath = (root / "quarters.png").string();
    WriteQuartersPicture(imagePath);
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    auto overlay = std::make_shared<ImageView>(Rect{0, 0, 375, 667});
    overlay->SetImage(Image::FromFile(imagePath));
    window->AddSubview(overlay);
    Show(window);

    const auto path = (root / "launch.png").string();
    ASSERT_TRUE(backend->SaveWindowPng(path));
    EXPECT_EQ(ColourAt(path, 90, 160), 0xff0000U);
    EXPECT_EQ(ColourAt(path, 280, 160), 0x00ff00U);
    EXPECT_EQ(ColourAt(path, 90, 500), 0x0000ffU);
    EXPECT_EQ(ColourAt(path, 280, 500), 0xffffffU);
}

TEST_F(LaunchDrawingTest, SpinnerDrawsWithoutTheVectorIconLoader) {
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    window->SetBackgroundColor(Color::White());
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::kLargeWhite);
    const Size size = spinner->Frame().GetSize();
    const Rect area{187 - size.width / 2, 333 - size.height / 2, size.width, size.height};
    spinner->SetFrame(area);
    spinner->StartAnimating();
    window->AddSubview(spinner);
    Show(window);

    const auto path = (root / "spinner.png").string();
    ASSERT_TRUE(backend->SaveWindowPng(path));
    EXPECT_GT(E2E::DarkPixels(path, area), 0) << "no spinner on the picture";
    // Loaded the first time the theme's spinner icon is drawn: several megabytes on every launch.
    EXPECT_FALSE(Mapped("libpixbufloader-svg")) << "the spinner was drawn from a vector icon";
    EXPECT_FALSE(Mapped("librsvg"));
}

}  // namespace
