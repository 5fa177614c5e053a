#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Backend.h"
#include "platform/core/MainLoop.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Rect.h"

namespace Platform::Desktop {

class GlibMainLoop;
class WorkerPool;
class GtkViewRenderer;
class GtkAlertPresenter;
class GtkWebEngine;
class DesktopAnalyticsService;
class GtkWindowLifecycle;
class GtkEscapeKey;

struct DesktopOptions {
    // Empty: TESSRIN_RESOURCES, else the application's own resources folder.
    std::string resourcesFolder;
    // Empty: the user's data folder (XDG) + "/tessrin"; web data beside it in "tessrin-web".
    std::string dataFolder;
    std::string webDataFolder;
    // Empty: the user's configuration folder (XDG) + "/tessrin".
    std::string preferencesFolder;
    // The size the window opens at: 375 x 667 unless TESSRIN_WINDOW_SIZE=WxH says otherwise.
    double windowWidth = 0;
    double windowHeight = 0;
    bool showWindow = true;
};

// The GTK/WebKitGTK backend: the GLib main loop, a worker pool, one GTK window mirroring the key
// window's views, WebKitGTK web views, GTK alert dialogs and real files. Installing it makes it the
// process's platform; it needs a display.
class DesktopBackend final : public Backend {
public:
    explicit DesktopBackend(DesktopOptions options = {});
    ~DesktopBackend() override;
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    // True when a display is named in the environment (X11 or Wayland).
    static bool DisplayAvailable();

    MainLoop& Loop() override;
    void RunOnWorker(std::function<void()> work) override;
    std::string Name() const override { return "desktop"; }

    // Script and test controls.
    bool RunUntil(const std::function<bool()>& condition, Duration timeout);
    bool SaveWindowPng(const std::string& path);
    // De-iconifies, raises and focuses the window, as when the app is called again.
    void BringWindowToFront();
    // Calls done on the main loop once the window has drawn this many new frames.
    void AfterFramesDrawn(int frames, std::function<void()> done);
    GtkAlertPresenter& Alerts() { return *alerts_; }
    const Paths& GetPaths() const { return *paths_; }
    const std::string& AnalyticsFile() const;

private:
    void ProvideServices(const DesktopOptions& options);
    void ScreenResized(Size size);

    std::unique_ptr<GlibMainLoop> loop_;
    std::unique_ptr<WorkerPool> workers_;
    std::shared_ptr<Paths> paths_;
    std::unique_ptr<GtkViewRenderer> renderer_;
    std::shared_ptr<GtkAlertPresenter> alerts_;
    std::shared_ptr<GtkWebEngine> web_;
    std::shared_ptr<DesktopAnalyticsService> analytics_;
    std::unique_ptr<GtkWindowLifecycle> lifecycle_;
    std::unique_ptr<GtkEscapeKey> escapeKey_;
};

}  // namespace Platform::Desktop
