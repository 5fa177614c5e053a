// Alert dialogs over windows of a small phone's, a phone's and a desktop's size, placed by a real
// window manager (openbox), drawn with the pinned fonts: each dialog lies inside the window, its texts
// wrap at its width less its margins (never in a narrow column), and the share sheet shows the
// document's path on one line, shortened in its middle where it does not fit.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/desktop/GtkAlertPresenter.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/UpdateCheck.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/WindowPicture.h"
#include "web/DocumentDownloadFlow.h"
#include "web/ScriptPanels.h"
#include "web/TessrinWkController.h"
// Last: Xlib's macros.
#include "tests/e2e/WindowManager.h"
// clang-format off
#include <gdk/gdkx.h>
// clang-format on

namespace {

using namespace Tessrin::IOS;
using Platform::Rect;

const std::string kLongPath =
    "/home/someone/.local/share/tessrin/documents/portal-exports/2026/december/"
    "quarterly-statement-of-account-with-all-attachments.pdf";

Rect ScreenRect(GtkWidget* widget) {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return {static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(gtk_widget_get_allocated_width(widget)),
            static_cast<double>(gtk_widget_get_allocated_height(widget))};
}

std::vector<GtkWidget*> MessageLabels(GtkWidget* dialog) {
    std::vector<GtkWidget*> labels;
    GList* children = gtk_container_get_children(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (GTK_IS_LABEL(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            labels.push_back(GTK_WIDGET(it->data));
        }
    }
    g_list_free(children);
    return labels;
}

// The columns between the leftmost and the rightmost dark pixel in the rows of the area.
int InkWidth(const std::string& picture, Rect area) {
    int left = -1;
    int right = -1;
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
        if (E2E::DarkPixels(picture, {static_cast<double>(x), area.y, 1, area.height}) > 0) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return left < 0 ? 0 : right - left + 1;
}

class AlertPicturesE2ETest : public E2E::DesktopFixture,
                             public ::testing::WithParamInterface<Platform::Size> {
protected:
    void SetUp() override {
        if (Platform::Desktop::DesktopBackend::DisplayAvailable()) {
            ASSERT_TRUE(manager.Start()) << "openbox did not start (scripts/setup installs it)";
        }
        DesktopFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        const Platform::Size size = GetParam();
        window = std::make_shared<Platform::Window>(Rect{0, 0, size.width, size.height});
        window->SetRootViewController(content);
        window->MakeKeyAndVisible();
        ASSERT_TRUE(RunUntil([&] {
            GtkWidget* main = MainWindow();
            return main != nullptr && OnScreen(main) &&
                   gtk_widget_get_allocated_width(main) == static_cast<int>(size.width) &&
                   gtk_widget_get_allocated_height(main) == static_cast<int>(size.height);
        })) << "the window did not open at its size";
    }

    void TearDown() override {
        if (backend) {
            backend->Alerts().CloseAll();
        }
        Platform::Application::Shared().SetKeyWindow(nullptr);
        DesktopFixture::TearDown();
    }

    // Placed by the window manager (the toolkit counts a window as mapped as soon as it asked for it).
    bool OnScreen(GtkWidget* window) {
        GdkWindow* shown = gtk_widget_get_window(window);
        return gtk_widget_get_mapped(window) && shown != nullptr &&
               manager.Manages(gdk_x11_window_get_xid(shown));
    }

    GtkWidget* MainWindow() {
        GtkWidget* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it != nullptr; it = it->next) {
            if (!GTK_IS_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
                found = GTK_WIDGET(it->data);
            }
        }
        g_list_free(windows);
        return found;
    }

    // Shows the alert and waits until the window manager has placed its dialog and it has drawn.
    GtkWidget* Show(const std::function<void()>& show) {
        show();
        const auto open = backend->Alerts().Open();
        EXPECT_FALSE(open.empty()) << "no alert";
        if (open.empty()) {
            return nullptr;
        }
        GtkWidget* dialog = backend->Alerts().DialogOf(*open.back());
        EXPECT_TRUE(RunUntil([&] { return OnScreen(dialog); })) << "the dialog did not show";
        RunUntil([] { return false; }, 1);
        return dialog;
    }

    std::string Picture(GtkWidget* dialog, const std::string& name) {
        const int width = gtk_widget_get_allocated_width(dialog);
        const int height = gtk_widget_get_allocated_height(dialog);
        // Laid out before it is drawn, as the window's own frame would be.
        gtk_container_check_resize(GTK_CONTAINER(dialog));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(dialog, cr);
        cairo_destroy(cr);
        const std::string size = std::to_string(static_cast<int>(GetParam().width)) + "x" +
                                 std::to_string(static_cast<int>(GetParam().height));
        const auto path = (root / (name + "-" + size + ".png")).string();
        EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
        // For a look at what the test saw: TESSRIN_E2E_PICTURES names a folder to keep the pictures in.
        if (const char* keep = std::getenv("TESSRIN_E2E_PICTURES"); keep != nullptr && *keep != '\0') {
            std::error_code ignored;
            std::filesystem::copy_file(path,
                                       std::filesystem::path(keep) / std::filesystem::path(path).filename(),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        return path;
    }

    void ExpectInsideTheWindow(GtkWidget* dialog) {
        const Rect outer = ScreenRect(MainWindow());
        const Rect inner = ScreenRect(dialog);
        EXPECT_GE(inner.x, outer.x) << "the dialog hangs past the window's left edge";
        EXPECT_LE(inner.x + inner.width, outer.x + outer.width) << "the dialog hangs past the right edge";
        EXPECT_GE(inner.y, outer.y) << "the dialog hangs past the window's top edge";
        EXPECT_LE(inner.y + inner.height, outer.y + outer.height) << "the dialog hangs past the bottom edge";
    }

    // A text of several lines wraps at the dialog's width less its margins: its lines take most of
    // the dialog's width in the picture.
    void ExpectWrappedAtTheDialogsWidth(GtkWidget* dialog, const std::string& picture) {
        const int width = gtk_widget_get_allocated_width(dialog);
        for (GtkWidget* label : MessageLabels(dialog)) {
            if (pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(label))) < 2) {
                continue;
            }
            int x = 0;
            int y = 0;
            ASSERT_TRUE(gtk_widget_translate_coordinates(label, dialog, 0, 0, &x, &y));
            const Rect rows{0, static_cast<double>(y), static_cast<double>(width),
                            static_cast<double>(gtk_widget_get_allocated_height(label))};
            EXPECT_GE(InkWidth(picture, rows), width * 6 / 10)
                << "\"" << gtk_label_get_text(GTK_LABEL(label))
                << "\" wraps in a column narrower than its dialog";
        }
    }

    E2E::WindowManager manager;
    std::shared_ptr<Platform::ViewController> content = std::make_shared<Platform::ViewController>();
    std::shared_ptr<Platform::Window> window;
};

TEST_P(AlertPicturesE2ETest, AlertsLieInsideTheWindowAndTheirTextsWrapAtTheirWidth) {
    struct Case {
        const char* name;
        std::function<void(Platform::ViewController&)> show;
    };
    const Case cases[] = {
        {"update-required",
         [](Platform::ViewController& presenter) {
             PushRegistrationManager::Instance().ShowUpdateAlert(UpdateCheck::kForcedUpdate, presenter);
         }},
        {"download-failed", [](Platform::ViewController&) { DocumentDownloadFlow::ShowFailureAlert(); }},
        {"no-camera",
         [](Platform::ViewController&) { Platform::Spawn(Views::TessrinWkController::ShowNoCameraAlert()); }},
        {"confirm-panel",
         [](Platform::ViewController& presenter) {
             ScriptPanels::PresentConfirm(presenter, "Send the answer to the portal?", [](bool) {});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto presenter = std::make_shared<Platform::ViewController>();
        GtkWidget* dialog = Show([&] { c.show(*presenter); });
        ASSERT_NE(dialog, nullptr);
        const auto picture = Picture(dialog, c.name);
        ExpectInsideTheWindow(dialog);
        ExpectWrappedAtTheDialogsWidth(dialog, picture);
        EXPECT_GT(E2E::DarkPixels(picture, {0, 0, 4000, 4000}), 200) << "the dialog shows no text";
        backend->Alerts().CloseAll();
    }
}

TEST_P(AlertPicturesE2ETest, TheShareSheetShowsThePathOnOneLineInsideTheWindow) {
    auto sheet = std::make_shared<Platform::ActivityViewController>(
        std::vector<std::string>{"file://" + kLongPath}, std::vector<std::string>{});
    sheet->SetValueForKey(Texts::ShareSubjectKey, Texts::ShareSubject);
    GtkWidget* dialog = Show([&] { content->PresentViewController(sheet, true); });
    ASSERT_NE(dialog, nullptr);
    const auto picture = Picture(dialog, "share-sheet");
    ExpectInsideTheWindow(dialog);
    bool pathShown = false;
    for (GtkWidget* label : MessageLabels(dialog)) {
        if (kLongPath != gtk_label_get_text(GTK_LABEL(label))) {
            continue;
        }
        pathShown = true;
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
        EXPECT_EQ(pango_layout_get_line_count(layout), 1) << "the path breaks over several lines";
        int x = 0;
        int y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(label, dialog, 0, 0, &x, &y));
        const int width = gtk_widget_get_allocated_width(dialog);
        EXPECT_GE(InkWidth(picture, {0, static_cast<double>(y), static_cast<double>(width),
                                     static_cast<double>(gtk_widget_get_allocated_height(label))}),
                  width / 2)
            << "the path is drawn in a narrow column";
    }
    EXPECT_TRUE(pathShown) << "the sheet does not name the document's path";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, AlertPicturesE2ETest,
                         ::testing::Values(Platform::Size{240, 320}, Platform::Size{375, 667},
                                           Platform::Size{1280, 1024}),
                         [](const ::testing::TestParamInfo<Platform::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
