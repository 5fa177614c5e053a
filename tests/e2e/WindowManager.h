#pragma once

// A real window manager (openbox) on the test's X server, and what a user does through it: close a
// window from its title bar or a taskbar, press alt+F4, look at the frame it drew. Include it after
// every other header: Xlib's macros (None, Status, Bool) clash with names elsewhere.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/Patience.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace E2E {

class WindowManager {
public:
    // Where each side of a window's frame ends, as the window manager reports it.
    struct Extents {
        long left = 0;
        long right = 0;
        long top = 0;
        long bottom = 0;
    };

    WindowManager() : display_(XOpenDisplay(nullptr)) {}
    ~WindowManager() {
        if (panel_ != 0) {
            XDestroyWindow(display_, panel_);
        }
        openbox_.reset();
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts openbox with a configuration folder of its own (the packaged settings: alt+F4 closes, a
    // title bar with a close button); true once it manages the screen. Windows mapped before then may
    // stay unmanaged: start it first.
    bool Start() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessrin-openbox-XXXXXX").string();
        if (display_ == nullptr || ::mkdtemp(pattern.data()) == nullptr) {
            return false;
        }
        folder_ = pattern;
        openbox_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                           std::vector<std::string>{"XDG_CONFIG_HOME=" + folder_.string()},
                                           (folder_ / "openbox-output.txt").string());
        return openbox_->Started() && WaitFor([this] { return Managing(); });
    }

    // The managed windows of the process whose main window has this title: its main window (the
    // one not transient for another) and its dialogs.
    std::optional<Window> MainWindow(const std::string& title) {
        for (const Window window : Clients()) {
            if (!TransientFor(window) && Title(window) == title) {
                return window;
            }
        }
        return std::nullopt;
    }
    std::vector<Window> DialogsOf(Window main) {
        std::vector<Window> dialogs;
        for (const Window window : Clients()) {
            if (TransientFor(window) == main) {
                dialogs.push_back(window);
            }
        }
        return dialogs;
    }

    // Placed and framed by the window manager.
    bool Manages(Window window) {
        const auto clients = Clients();
        return std::find(clients.begin(), clients.end(), window) != clients.end() && FrameExtents(window);
    }

    // The close a title bar's button or a taskbar's menu asks of the window manager.
    void Close(Window window) { SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }
    // Gives the window the focus, as a click on it would.
    void Activate(Window window) { SendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0}); }
    // Iconifies the window, as its title bar's button or a taskbar would.
    void Iconify(Window window) {
        XIconifyWindow(display_, window, DefaultScreen(display_));
        XFlush(display_);
    }
    // Iconic, as the window manager keeps it (ICCCM's WM_STATE).
    bool IsIconified(Window window) {
        const auto state = Cardinals(window, "WM_STATE", Named("WM_STATE"));
        return !state.empty() && state[0] == IconicState;
    }
    // Above every other managed window.
    bool IsTopmost(Window window) {
        const auto stacking = Cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
        return !stacking.empty() && static_cast<Window>(stacking.back()) == window;
    }
    // The window manager's active window: the one the keyboard goes to.
    bool IsActive(Window window) {
        const auto active = Cardinals(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return active.size() == 1 && static_cast<Window>(active[0]) == window;
    }
    // alt+F4 on the keyboard: the window manager closes the window that has the focus.
    void PressAltF4() { PressKeys({XK_Alt_L, XK_F4}); }
    void PressEscape() { PressKeys({XK_Escape}); }

    // The names in an atom list the window or the window manager set on it (_NET_WM_WINDOW_TYPE,
    // _NET_WM_ALLOWED_ACTIONS, _NET_WM_STATE).
    std::vector<std::string> AtomNames(Window window, const char* property) {
        std::vector<std::string> names;
        for (const long atom : Cardinals(window, property, XA_ATOM)) {
            if (char* name = XGetAtomName(display_, static_cast<Atom>(atom)); name != nullptr) {
                names.emplace_back(name);
                XFree(name);
            }
        }
        return names;
    }
    std::optional<Window> OwnerOf(Window window) { return TransientFor(window); }
    // What the window asks the window manager to let the user do with it (the Motif hints' functions:
    // 0x4 move, 0x8 minimise, 0x10 maximise, 0x20 close); none when it asks for nothing in particular.
    std::optional<long> AskedFunctions(Window window) {
        const auto hints = Cardinals(window, "_MOTIF_WM_HINTS", Named("_MOTIF_WM_HINTS"));
        if (hints.size() < 2 || (hints[0] & 1) == 0) {
            return std::nullopt;
        }
        return hints[1];
    }

    // The part of the screen windows may take, as the window manager sets it: x, y, width, height.
    std::vector<long> WorkArea() { return Cardinals(DefaultRootWindow(display_), "_NET_WORKAREA"); }

    // A panel along the screen's lower edge, as a desktop's taskbar: windows keep off its height,
    // which the work area loses. Gone with the window manager object.
    bool ReserveBottom(int height) {
        Screen* screen = DefaultScreenOfDisplay(display_);
        const int width = WidthOfScreen(screen);
        const int bottom = HeightOfScreen(screen);
        panel_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, bottom - height, width, height,
                                     0, 0, 0);
        const Atom dock = Named("_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(display_, panel_, Named("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dock), 1);
        // left, right, top, bottom, then each side's start and end.
        const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
        XChangeProperty(display_, panel_, Named("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 12);
        XChangeProperty(display_, panel_, Named("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 4);
        XMapWindow(display_, panel_);
        XFlush(display_);
        return WaitFor([&] {
            const auto area = WorkArea();
            return area.size() >= 4 && area[1] + area[3] <= bottom - height;
        });
    }

    std::optional<Extents> FrameExtents(Window window) {
        const auto values = Cardinals(window, "_NET_FRAME_EXTENTS");
        if (values.size() != 4) {
            return std::nullopt;
        }
        return Extents{values[0], values[1], values[2], values[3]};
    }

    // Polls, a quiet machine's seconds scaled (Patience).
    template <typename Condition>
    static bool WaitFor(Condition condition, int seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + Patience::Of(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    Atom Named(const char* name) { return XInternAtom(display_, name, False); }

    bool Managing() {
        return !Cardinals(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    }

    std::vector<long> Cardinals(Window window, const char* property, Atom type = XA_CARDINAL) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, window, Named(property), 0, 1024, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const auto* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return values;
    }

    std::vector<Window> Clients() {
        std::vector<Window> clients;
        for (const long id : Cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
            clients.push_back(static_cast<Window>(id));
        }
        return clients;
    }

    std::optional<Window> TransientFor(Window window) {
        Window owner = 0;
        if (XGetTransientForHint(display_, window, &owner) != 0 && owner != 0) {
            return owner;
        }
        return std::nullopt;
    }

    std::string Title(Window window) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
        return title;
    }

    void SendToRoot(Window window, const char* message, const std::vector<long>& data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Named(message);
        event.xclient.format = 32;
        for (std::size_t i = 0; i < data.size() && i < 5; ++i) {
            event.xclient.data.l[i] = data[i];
        }
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

    void PressKeys(const std::vector<KeySym>& keys) {
        for (const KeySym key : keys) {
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
        }
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, CurrentTime);
        }
        XFlush(display_);
    }

    Display* display_;
    std::filesystem::path folder_;
    std::unique_ptr<Child> openbox_;
    Window panel_ = 0;
};

}  // namespace E2E
