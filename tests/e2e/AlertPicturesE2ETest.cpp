// Alert dialogs over windows of a small phone's, a phone's and a desktop's size, placed by a real
// window manager (openbox), drawn with the pinned fonts: each dialog lies inside the window, its texts
// wrap at its width less its margins (never in a narrow column), and the share sheet shows the
// document's path on one line, shortened in its middle where it does not fit. A message too long for
// the window or the screen scrolls inside its dialog, whose buttons stay in sight, and every dialog is
// one to the window manager: in front of its window, modal, without minimise or maximise.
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
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/UIDelegate.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewImpl.h"
#include "platform/web/WebsiteDataStore.h"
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

// A notification as long as the portal may send one (3.8 kB).
std::string LongMessage() {
    std::string text;
    for (int i = 1; text.size() < 3800; ++i) {
        text += "Notice " + std::to_string(i) + ": the portal has news about your account for you. ";
    }
    return text;
}

std::shared_ptr<Platform::AlertView> Notification(const std::string& message) {
    return std::make_shared<Platform::AlertView>(Texts::NotificationAlertTitle, message,
                                                 Texts::AlertCancelTitle, std::vector<std::string>{});
}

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

    // The dialog's button lies inside the dialog and the window, on screen, and its title is drawn.
    void ExpectButtonInSight(GtkWidget* dialog, const std::string& picture) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0);
        ASSERT_NE(button, nullptr);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(button, dialog, 0, 0, &x, &y));
        const Rect inDialog{static_cast<double>(x), static_cast<double>(y),
                            static_cast<double>(gtk_widget_get_allocated_width(button)),
                            static_cast<double>(gtk_widget_get_allocated_height(button))};
        const Rect dialogArea = ScreenRect(dialog);
        const Rect window = ScreenRect(MainWindow());
        EXPECT_LE(dialogArea.y + inDialog.y + inDialog.height, window.y + window.height)
            << "the button lies below the window";
        EXPECT_LE(inDialog.y + inDialog.height, dialogArea.height) << "the button lies below the dialog";
        EXPECT_GT(E2E::DarkPixels(picture, inDialog), 20) << "the button's title is not drawn";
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

TEST_P(AlertPicturesE2ETest, ALongNotificationScrollsInsideItsDialogWithItsButtonInSight) {
    const auto alert = Notification(LongMessage());
    GtkWidget* dialog = Show([&] { alert->Show(); });
    ASSERT_NE(dialog, nullptr);
    const auto picture = Picture(dialog, "long-notification");
    ExpectInsideTheWindow(dialog);
    ExpectButtonInSight(dialog, picture);
    const auto labels = MessageLabels(dialog);
    ASSERT_FALSE(labels.empty());
    GtkWidget* scroller = gtk_widget_get_ancestor(labels.back(), GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(scroller, nullptr) << "the message does not scroll";
    GtkAdjustment* rows = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    EXPECT_GT(gtk_adjustment_get_upper(rows), gtk_adjustment_get_page_size(rows)) << "the message is cut";
    int x = 0;
    int y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(scroller, dialog, 0, 0, &x, &y));
    EXPECT_GT(E2E::DarkPixels(picture, {static_cast<double>(x), static_cast<double>(y),
                                        static_cast<double>(gtk_widget_get_allocated_width(scroller)),
                                        static_cast<double>(gtk_widget_get_allocated_height(scroller))}),
              500)
        << "the message is not drawn";
}

// A screen whose panel leaves less room than the desktop-sized window has (half the screen, the most
// the window manager lets a panel take): the dialog keeps to the work area.
TEST_P(AlertPicturesE2ETest, ALongNotificationKeepsToTheWorkAreaOfTheScreen) {
    const int screenHeight = HeightOfScreen(DefaultScreenOfDisplay(gdk_x11_get_default_xdisplay()));
    ASSERT_TRUE(manager.ReserveBottom(screenHeight / 2)) << "the work area did not shrink";
    const auto area = manager.WorkArea();
    ASSERT_GE(area.size(), 4U);
    const auto alert = Notification(LongMessage());
    GtkWidget* dialog = Show([&] { alert->Show(); });
    ASSERT_NE(dialog, nullptr);
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(dialog));
    const auto frame = manager.FrameExtents(xid);
    ASSERT_TRUE(frame.has_value());
    EXPECT_LE(gtk_widget_get_allocated_height(dialog) + frame->top + frame->bottom, area[3])
        << "the dialog is taller than the work area";
    EXPECT_LE(gtk_widget_get_allocated_width(dialog) + frame->left + frame->right, area[2])
        << "the dialog is wider than the work area";
    ExpectButtonInSight(dialog, Picture(dialog, "long-notification-work-area"));
}

TEST_P(AlertPicturesE2ETest, DialogsAreModalDialogsOfTheWindowWithoutMinimiseOrMaximise) {
    auto sheet = std::make_shared<Platform::ActivityViewController>(
        std::vector<std::string>{"file://" + kLongPath}, std::vector<std::string>{});
    sheet->SetValueForKey(Texts::ShareSubjectKey, Texts::ShareSubject);
    const auto notification = Notification("Your statement is ready.");
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"confirm-panel",
         [this] { ScriptPanels::PresentConfirm(*content, "Send the answer to the portal?", [](bool) {}); }},
        {"notification", [&] { notification->Show(); }},
        {"share-sheet", [&] { content->PresentViewController(sheet, true); }},
    };
    const auto main = gdk_x11_window_get_xid(gtk_widget_get_window(MainWindow()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GtkWidget* dialog = Show(c.show);
        ASSERT_NE(dialog, nullptr);
        const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(dialog));
        EXPECT_EQ(manager.OwnerOf(xid), std::optional<Window>(main)) << "not in front of the window";
        const auto types = manager.AtomNames(xid, "_NET_WM_WINDOW_TYPE");
        EXPECT_FALSE(types.empty());
        EXPECT_EQ(types.empty() ? "" : types.front(), "_NET_WM_WINDOW_TYPE_DIALOG");
        const auto state = manager.AtomNames(xid, "_NET_WM_STATE");
        EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MODAL"), state.end()) << "not modal";
        const auto actions = manager.AtomNames(xid, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_NE(std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_MOVE"), actions.end())
            << "the window manager did not say what the dialog allows";
        for (const char* action :
             {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}) {
            EXPECT_EQ(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
        }
        // Openbox leaves every window its minimise button whatever it asks: the dialog asks for none.
        constexpr long kMinimise = 0x8;
        constexpr long kMaximise = 0x10;
        const auto asked = manager.AskedFunctions(xid);
        ASSERT_TRUE(asked.has_value()) << "the dialog asks nothing of the window manager";
        EXPECT_EQ(*asked & (kMinimise | kMaximise), 0) << "the dialog asks for minimise or maximise";
        backend->Alerts().CloseAll();
        content->DismissViewController(false);
    }
}

// Confirm panels of a page, presented over the controller as the portal's are.
class ConfirmPanels : public Platform::UIDelegate {
public:
    explicit ConfirmPanels(Platform::ViewController& owner) : owner_(owner) {}
    void RunJavaScriptConfirmPanel(Platform::WebView&, const std::string& message,
                                   std::function<void(bool)> completion) override {
        ScriptPanels::PresentConfirm(owner_, message, std::move(completion));
    }

private:
    Platform::ViewController& owner_;
};

// A page over the whole window, dark where it is drawn.
std::shared_ptr<Platform::WebView> DarkPage(Platform::ViewController& owner) {
    auto configuration = std::make_shared<Platform::WebViewConfiguration>();
    configuration->SetDataStore(Platform::WebsiteDataStore::Default());
    auto page = std::make_shared<Platform::WebView>(owner.GetView()->Bounds(), configuration);
    page->SetAutoresizingMask(Platform::View::kAutoresizeWidth | Platform::View::kAutoresizeHeight);
    page->SetUIDelegate(std::make_shared<ConfirmPanels>(owner));
    owner.GetView()->AddSubview(page);
    page->LoadData("<html><body style=\"margin:0;background:#000080\"></body></html>", "text/html", "utf-8",
                   "http://127.0.0.1/");
    return page;
}

// The window as it shows on screen (the pixels the X server holds): where it grew, the page is drawn.
class ResizeE2ETest : public AlertPicturesE2ETest {
protected:
    // Asks the window manager for another size, as a user dragging the window's edge; true once the
    // window has it.
    bool Resize(int width, int height) {
        GtkWidget* main = MainWindow();
        XResizeWindow(gdk_x11_get_default_xdisplay(), gdk_x11_window_get_xid(gtk_widget_get_window(main)),
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(gdk_x11_get_default_xdisplay());
        return RunUntil(
            [&] {
                return gtk_widget_get_allocated_width(main) == width &&
                       gtk_widget_get_allocated_height(main) == height;
            },
            5);
    }

    // Whether the window tells the window manager the largest size it takes (it is held at its size).
    bool SizeHeld() {
        XSizeHints hints{};
        long supplied = 0;
        return XGetWMNormalHints(gdk_x11_get_default_xdisplay(),
                                 gdk_x11_window_get_xid(gtk_widget_get_window(MainWindow())), &hints,
                                 &supplied) != 0 &&
               (hints.flags & PMaxSize) != 0;
    }

    // The share of the window's lower right corner that shows the page, in percent.
    int PageInTheCorner(const std::string& name) {
        RunUntil([] { return false; }, 2);
        GtkWidget* main = MainWindow();
        const int width = gtk_widget_get_allocated_width(main);
        const int height = gtk_widget_get_allocated_height(main);
        GdkPixbuf* shown = gdk_pixbuf_get_from_window(gtk_widget_get_window(main), 0, 0, width, height);
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr) {
            return 0;
        }
        const auto path = (root / (name + ".png")).string();
        EXPECT_TRUE(gdk_pixbuf_save(shown, path.c_str(), "png", nullptr, nullptr));
        g_object_unref(shown);
        const Rect corner{static_cast<double>(width - 100), static_cast<double>(height - 80), 90, 70};
        return E2E::DarkPixels(path, corner) * 100 / (90 * 70);
    }

    std::shared_ptr<Platform::WebView> ShowPage() {
        auto page = DarkPage(*content);
        EXPECT_TRUE(RunUntil([&] { return !page->IsLoading() && page->Url(); }));
        return page;
    }
};

// Not the page's own panel: the page draws itself at the window's new size under it.
TEST_P(ResizeE2ETest, ThePageFollowsTheWindowWhileANotificationIsUp) {
    const auto page = ShowPage();
    const auto alert = Notification("Your statement is ready.");
    ASSERT_NE(Show([&] { alert->Show(); }), nullptr);
    const int width = static_cast<int>(GetParam().width) + 160;
    const int height = static_cast<int>(GetParam().height) + 120;
    ASSERT_TRUE(Resize(width, height)) << "the window did not grow";
    EXPECT_GT(PageInTheCorner("grown-under-notification"), 90)
        << "the page is not drawn where the window grew";
    EXPECT_EQ(page->Frame().GetSize(),
              (Platform::Size{static_cast<double>(width), static_cast<double>(height)}));
}

// The page's script waits inside confirm() and cannot draw itself at another size: the window keeps its
// size until the panel is answered, and then follows the user again, the page with it.
TEST_P(ResizeE2ETest, TheWindowKeepsItsSizeWhileThePagesConfirmPanelWaits) {
    const auto page = ShowPage();
    Await(page->EvaluateJavaScript(
        "setTimeout(() => { window.answer = confirm('Send the answer to the portal?'); }, 0); true"));
    ASSERT_TRUE(RunUntil([&] { return !backend->Alerts().Open().empty(); })) << "no confirm panel";
    EXPECT_TRUE(RunUntil([&] { return SizeHeld(); }, 5)) << "the window does not keep its size";
    const int width = static_cast<int>(GetParam().width);
    const int height = static_cast<int>(GetParam().height);
    EXPECT_FALSE(Resize(width + 160, height + 120)) << "the window grew under the page's panel";
    EXPECT_EQ(gtk_widget_get_allocated_width(MainWindow()), width);
    EXPECT_GT(PageInTheCorner("held-under-confirm"), 90) << "the page is torn";

    ASSERT_TRUE(backend->Alerts().Answer(*backend->Alerts().Open().front(), 0));
    ASSERT_TRUE(RunUntil([&] {
        return Await(page->EvaluateJavaScript("window.answer === true")).text == "true";
    })) << "the page did not get its answer";
    ASSERT_TRUE(RunUntil([&] { return !SizeHeld(); })) << "the window stays held after the answer";
    ASSERT_TRUE(Resize(width + 160, height + 120)) << "the window did not grow after the answer";
    EXPECT_GT(PageInTheCorner("grown-after-confirm"), 90) << "the page is not drawn where the window grew";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ResizeE2ETest,
                         ::testing::Values(Platform::Size{240, 320}, Platform::Size{375, 667}),
                         [](const ::testing::TestParamInfo<Platform::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

INSTANTIATE_TEST_SUITE_P(WindowSizes, AlertPicturesE2ETest,
                         ::testing::Values(Platform::Size{240, 320}, Platform::Size{375, 667},
                                           Platform::Size{1280, 1024}),
                         [](const ::testing::TestParamInfo<Platform::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
