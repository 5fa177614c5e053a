// tessrin: links through the system's opener, as the README shows them: the desktop entry that scripts/run
// installs (scripts/install-link-handler), opened by the generic xdg-open of a machine without a desktop
// environment. With no app running, the link starts one on the portal of the texts file it ran with.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppRunFixture.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the names above.
#include <X11/Xlib.h>

namespace {

using E2E::Child;

// Desktop environments xdg-open would hand the link to instead of reading the entry itself.
const std::vector<std::string> kNoDesktopEnvironment{
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",      "DESKTOP_SESSION",         "KDE_FULL_SESSION",
    "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER"};

// Asks the top-level window of that title to close, as a window manager's close button does; false while
// there is no such window.
bool CloseWindowTitled(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool closed = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !closed; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                XWindowAttributes attributes{};
                // The toolkit's unmapped leader window carries the title too.
                if (title == name && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                    event.xclient.format = 32;
                    event.xclient.data.l[0] =
                        static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                    event.xclient.data.l[1] = CurrentTime;
                    XSendEvent(display, children[i], False, NoEventMask, &event);
                    closed = true;
                }
                XFree(name);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return closed;
}

class LinkHandlerE2ETest : public E2E::AppRunFixture {
protected:
    // What scripts/run does for links, with the environment the app then runs with.
    int InstallHandler(const std::vector<std::string>& environment) {
        const std::string script = std::string(TESSRIN_RESOURCES_DIR) + "/../scripts/install-link-handler";
        Child install({"/bin/bash", script, TESSRIN_APP_BINARY}, AppEnvironment(environment),
                      (root / "install-output.txt").string());
        EXPECT_TRUE(install.Started());
        return install.Wait(E2E::Patience::Of(20));
    }

    std::string InstallOutput() const {
        std::ifstream in(root / "install-output.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LinkHandlerE2ETest, XdgOpenStartsTheAppWithTheLinkOnThePortalOfItsTextsFile) {
    StartPortal();
    ASSERT_EQ(InstallHandler({}), 0) << InstallOutput();

    // The opener's environment names neither the texts file nor a desktop: only the entry carries them.
    std::vector<std::string> environment = AppEnvironment(kNoDesktopEnvironment);
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("TESSRIN_TEXTS="); });
    environment.push_back("TESSRIN_TEXTS");
    Child opener({"/usr/bin/xdg-open", "tessrin://open/portal/app/linked?from=xdg-open"}, environment,
                 (root / "app-output.txt").string());
    ASSERT_TRUE(opener.Started());

    // The link reaches the app rebuilt on the local portal's own port, not the built-in one.
    const std::string linked = "127.0.0.1:" + std::to_string(LocalPortalPort()) + "/portal/app/linked";
    const auto deadline = std::chrono::steady_clock::now() + E2E::Patience::Of(30);
    while (!Logged(linked) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto output = AppOutput();
    std::string printed;
    for (const auto& line : output) {
        printed += line + "\n";
    }
    EXPECT_TRUE(Logged(linked)) << "the app did not get the link on the portal's port:\n" << printed;

    // The app ends when its window is closed, and the opener with it, reporting success.
    const auto closing = std::chrono::steady_clock::now() + E2E::Patience::Of(10);
    while (!CloseWindowTitled("TessrinApp") && std::chrono::steady_clock::now() < closing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(opener.Wait(E2E::Patience::Of(20)), 0) << printed;
}

// The entry names a launcher by a plain path; the launcher carries the run's files as single words, a
// relative name made absolute (the opener runs elsewhere), whatever characters they hold.
TEST_F(LinkHandlerE2ETest, TheEntryNamesAPlainLauncherThatCarriesTheRunsFiles) {
    ASSERT_EQ(InstallHandler({"TESSRIN_TEXTS=/tmp/it's here/texts.json", "TESSRIN_SETTINGS=settings.json"}),
              0)
        << InstallOutput();
    std::ifstream entry(root / "data" / "applications" / "tessrin-app.desktop");
    const std::string text((std::istreambuf_iterator<char>(entry)), {});
    const std::string launcher = (root / "data" / "tessrin-app" / "open-link").string();
    EXPECT_NE(text.find("\nExec=" + launcher + " %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/tessrin;\n"), std::string::npos) << text;

    std::ifstream script(launcher);
    const std::string body((std::istreambuf_iterator<char>(script)), {});
    EXPECT_NE(body.find(R"(TESSRIN_TEXTS='/tmp/it'\''s here/texts.json')"), std::string::npos) << body;
    EXPECT_NE(body.find("/settings.json'"), std::string::npos) << body;
}

// $(...) drops a trailing line break, so the launcher would name another file: a settings or texts path
// with a control character is refused, saying why, and nothing is installed.
TEST_F(LinkHandlerE2ETest, APathWithAControlCharacterIsRefused) {
    for (const std::string entry :
         {"TESSRIN_SETTINGS=/tmp/settings.json\n", "TESSRIN_TEXTS=/tmp/texts\t.json",
          "TESSRIN_TEXTS=/tmp/a\nb/texts.json"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(InstallHandler({entry}), 2);
        EXPECT_NE(InstallOutput().find(entry.substr(0, entry.find('=')) + " holds a control character"),
                  std::string::npos)
            << InstallOutput();
        EXPECT_FALSE(std::filesystem::exists(root / "data" / "tessrin-app" / "open-link"));
        EXPECT_FALSE(std::filesystem::exists(root / "data" / "applications" / "tessrin-app.desktop"));
    }
}

}  // namespace
