// Alert dialogs closed with Escape or the window manager's close, as real X events reach them: the
// cancel-style action answers, an alert without one stays, and no dialog is lost to the presenter.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/desktop/GtkAlertPresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "services/UpdateCheck.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/KeyboardInput.h"
#include "web/ScriptPanels.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace {

using namespace Tessrin::IOS;

using E2E::MappedDialog;

void PressEscape(GtkWidget* dialog) {
    E2E::PressKey(dialog, XK_Escape);
}

// What a window manager sends when its close button is pressed; it may ignore the "not deletable" hint.
void CloseAsTheWindowManager(GtkWidget* dialog) {
    GdkWindow* window = gtk_widget_get_window(dialog);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
}

class DesktopAlertTest : public E2E::DesktopFixture {
protected:
    // Shows the alert, waits for its dialog, closes it the given way and waits until the dialog has
    // been asked to answer.
    void CloseShownAlert(const std::function<void()>& show, void (*close)(GtkWidget*)) {
        show();
        ASSERT_TRUE(RunUntil([] { return MappedDialog() != nullptr; })) << "no dialog came up";
        GtkWidget* dialog = MappedDialog();
        // Asked to answer, or gone (the answer destroys the dialog before later handlers run).
        struct Watch {
            int responses = 0;
            bool destroyed = false;
        } watch;
        const auto responded =
            +[](GtkWidget*, int, gpointer data) { ++static_cast<Watch*>(data)->responses; };
        const auto gone = +[](GtkWidget*, gpointer data) { static_cast<Watch*>(data)->destroyed = true; };
        const gulong responseHandler = g_signal_connect(dialog, "response", G_CALLBACK(responded), &watch);
        const gulong destroyHandler = g_signal_connect(dialog, "destroy", G_CALLBACK(gone), &watch);
        close(dialog);
        ASSERT_TRUE(RunUntil([&] { return watch.responses > 0 || watch.destroyed; }))
            << "the close did not reach the dialog";
        if (!watch.destroyed) {
            g_signal_handler_disconnect(dialog, responseHandler);
            g_signal_handler_disconnect(dialog, destroyHandler);
        }
        // The turn after the answer: anything the answer posted has run.
        RunUntil([] { return false; }, 1);
    }

    std::shared_ptr<Platform::ViewController> owner = std::make_shared<Platform::ViewController>();
    Platform::ViewController& presenter = *owner;
};

struct CloseWay {
    const char* name;
    void (*close)(GtkWidget*);
};

const CloseWay kCloseWays[] = {{"Escape", &PressEscape}, {"window manager close", &CloseAsTheWindowManager}};

TEST_F(DesktopAlertTest, AConfirmPanelClosedWithoutAButtonAnswersFalse) {
    for (const auto& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        std::optional<bool> answer;
        CloseShownAlert(
            [&] {
                ScriptPanels::PresentConfirm(presenter, "Leave the page?", [&](bool ok) { answer = ok; });
            },
            way.close);
        EXPECT_EQ(answer, std::optional<bool>(false));
        EXPECT_TRUE(backend->Alerts().Open().empty()) << "the presenter keeps a closed dialog";
        EXPECT_EQ(MappedDialog(), nullptr);
        EXPECT_EQ(presenter.PresentedViewController(), nullptr) << "the panel was not dismissed";
    }
}

TEST_F(DesktopAlertTest, AnUpdateOfferClosedWithoutAButtonAnswersClose) {
    std::vector<std::string> opened;
    Platform::Application::Shared().SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const auto& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        CloseShownAlert(
            [&] {
                PushRegistrationManager::Instance().ShowUpdateAlert(UpdateCheck::kOptionalUpdate, presenter);
            },
            way.close);
        EXPECT_TRUE(backend->Alerts().Open().empty()) << "the offer stayed";
        EXPECT_EQ(MappedDialog(), nullptr);
        EXPECT_EQ(presenter.PresentedViewController(), nullptr) << "the offer was not dismissed";
        EXPECT_TRUE(opened.empty()) << "the store link opened";
    }
}

// No button is answered: a press would open the store link and bring the alert back as a new one.
TEST_F(DesktopAlertTest, AForcedUpdateAlertStaysWhenClosedWithoutAButton) {
    std::vector<std::string> opened;
    Platform::Application::Shared().SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    PushRegistrationManager::Instance().ShowUpdateAlert(UpdateCheck::kForcedUpdate, presenter);
    ASSERT_EQ(backend->Alerts().Open().size(), 1U);
    const auto alert = backend->Alerts().Open().front();
    for (const auto& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        CloseShownAlert([] {}, way.close);
        ASSERT_EQ(backend->Alerts().Open().size(), 1U);
        EXPECT_EQ(backend->Alerts().Open().front(), alert) << "a button was answered";
        EXPECT_TRUE(alert->IsVisible());
        EXPECT_TRUE(opened.empty()) << "a system link was opened: " << opened.front();
        EXPECT_NE(MappedDialog(), nullptr) << "the dialog went away";
    }
}

}  // namespace
