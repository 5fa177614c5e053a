#include "platform/desktop/DesktopBackend.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/desktop/DesktopAnalyticsService.h"
#include "platform/desktop/DesktopCameraAuthorization.h"
#include "platform/desktop/DesktopLocationService.h"
#include "platform/desktop/DesktopProximityService.h"
#include "platform/desktop/DesktopPushService.h"
#include "platform/desktop/DesktopUserNotificationCenter.h"
#include "platform/desktop/GioConnectivityService.h"
#include "platform/desktop/GlibMainLoop.h"
#include "platform/desktop/GstAudioService.h"
#include "platform/desktop/GstCameraService.h"
#include "platform/desktop/GtkAlertPresenter.h"
#include "platform/desktop/GtkEscapeKey.h"
#include "platform/desktop/GtkViewRenderer.h"
#include "platform/desktop/GtkWebEngine.h"
#include "platform/desktop/GtkWebsiteDataStore.h"
#include "platform/desktop/GtkWindowLifecycle.h"
#include "platform/desktop/RouteReachability.h"
#include "platform/desktop/WindowSizeSetting.h"
#include "platform/desktop/WorkerPool.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/PushService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#ifndef TESSRIN_RESOURCES_DIR
#error "TESSRIN_RESOURCES_DIR must name the application's resources folder"
#endif

namespace Platform::Desktop {
namespace {

constexpr double kDefaultWidth = 375;
constexpr double kDefaultHeight = 667;
constexpr unsigned kWorkerThreads = 3;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string OrDefault(const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
}

Size WindowSize(const DesktopOptions& options) {
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        return {options.windowWidth, options.windowHeight};
    }
    const auto setting = WindowSizeSetting::FromEnvironment();
    return setting ? setting->size : Size{kDefaultWidth, kDefaultHeight};
}

// A stable identifier for this installation, made once and kept beside the preferences.
std::string VendorIdentifier(const std::string& preferencesFolder) {
    const auto path = std::filesystem::path(preferencesFolder) / "device-id";
    if (gchar* stored = nullptr; g_file_get_contents(path.c_str(), &stored, nullptr, nullptr)) {
        std::string id = g_strstrip(stored);
        g_free(stored);
        if (g_uuid_string_is_valid(id.c_str())) {
            return id;
        }
    }
    gchar* made = g_uuid_string_random();
    std::string id = made;
    g_free(made);
    g_file_set_contents(path.c_str(), id.c_str(), -1, nullptr);
    return id;
}

std::string WindowTitle(const Bundle& bundle) {
    const auto& info = bundle.InfoDictionary();
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        if (const auto it = info.find(key); it != info.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return "TessrinApp";
}

bool OpenInSystem(const std::string& url) {
    // A desktop has no settings page for the application: the request is only written down.
    if (url == Application::kOpenSettingsUrlString) {
        Console::WriteLine("Settings requested: " + url + " (nothing to open on this desktop)");
        return true;
    }
    // Tests and scripted runs hand links to the system without starting another program.
    if (const char* record = std::getenv("TESSRIN_RECORD_SYSTEM_LINKS");
        record != nullptr && *record != '\0') {
        Console::WriteLine("System link recorded: " + url);
        return true;
    }
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error) != FALSE;
    if (error != nullptr) {
        // Without its query: it may carry values meant for the site only.
        Console::WriteLine("Cannot open " + TextUtil::WithoutQuery(url) + ": " + error->message);
        g_error_free(error);
    }
    return opened;
}

}  // namespace

bool DesktopBackend::DisplayAvailable() {
    return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

DesktopBackend::DesktopBackend(DesktopOptions options) {
    if (!gtk_init_check(nullptr, nullptr)) {
        throw Error("cannot open the display for the desktop backend");
    }
    loop_ = std::make_unique<GlibMainLoop>();
    workers_ = std::make_unique<WorkerPool>(kWorkerThreads);
    ProvideServices(options);
    UseBackend(this);
}

DesktopBackend::~DesktopBackend() {
    // Work still running (a registration after the first page) finishes with the services it uses in
    // place; what it posts to the loop is dropped with the loop.
    workers_->Stop();
    UseBackend(nullptr);
    // Dialogs and the window go before the engine their web views belong to.
    alerts_->CloseAll();
    escapeKey_.reset();
    lifecycle_.reset();
    renderer_.reset();
    workers_.reset();
}

void DesktopBackend::ProvideServices(const DesktopOptions& options) {
    const std::string dataHome = g_get_user_data_dir();
    const std::string resources =
        OrDefault(options.resourcesFolder,
                  OrDefault(Environment("TESSRIN_RESOURCES"), std::string(TESSRIN_RESOURCES_DIR)));
    const std::string data = OrDefault(options.dataFolder, dataHome + "/tessrin");
    // Web data stays out of the application-data folder, which the download clean-up empties.
    const std::string webData = OrDefault(options.webDataFolder, dataHome + "/tessrin-web");
    const std::string preferences =
        OrDefault(options.preferencesFolder, std::string(g_get_user_config_dir()) + "/tessrin");
    const Size size = WindowSize(options);

    paths_ = std::make_shared<Paths>(data, preferences, resources);
    Provide(paths_);
    const auto bundle = std::make_shared<Bundle>(resources);
    Provide(bundle);
    Provide(std::make_shared<UserDefaults>(preferences + "/preferences.json"));
    Provide(std::make_shared<NotificationCenter>());
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    const double scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    Provide(std::make_shared<Screen>(Rect{0, 0, size.width, size.height}, scale));

    auto device = std::make_shared<Device>();
    device->SetName(g_get_host_name());
    device->SetModel("Desktop");
    device->SetIdentifierForVendor(VendorIdentifier(preferences));
    Provide(device);
    Provide(std::make_shared<Locale>(Locale::FromEnvironment()));
    Provide<PushService>(std::make_shared<DesktopPushService>());

    renderer_ = std::make_unique<GtkViewRenderer>(WindowTitle(*bundle), size, options.showWindow,
                                                  [this](Size resized) { ScreenResized(resized); });
    lifecycle_ = std::make_unique<GtkWindowLifecycle>(renderer_->Toplevel(), WindowTitle(*bundle));
    escapeKey_ = std::make_unique<GtkEscapeKey>(renderer_->Toplevel());
    auto application = std::make_shared<Application>();
    application->SetStatusBarFrame({0, 0, size.width, 20});
    application->SetUrlOpener(&OpenInSystem);
    // The key window is the one the GTK window shows.
    application->SetObserver([this, app = application.get()](const std::string& what) {
        if (what == "window key and visible" && app->KeyWindow() != nullptr) {
            renderer_->Attach(*app->KeyWindow());
        }
        if (what.starts_with("badge ")) {
            lifecycle_->ShowBadge(app->IconBadgeNumber());
        }
    });
    Provide(application);
    // Copies from the share sheet go to the desktop's clipboard.
    Pasteboard::General().SetWriter([](const std::string& text) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), -1);
    });

    alerts_ =
        std::make_shared<GtkAlertPresenter>([this] { return renderer_ ? renderer_->Toplevel() : nullptr; });
    Provide<AlertPresenter>(alerts_);
    analytics_ = std::make_shared<DesktopAnalyticsService>(data + "/analytics.jsonl");
    Provide<AnalyticsService>(analytics_);
    Provide<UserNotificationCenter>(std::make_shared<DesktopUserNotificationCenter>());
    Provide<LocationService>(std::make_shared<DesktopLocationService>());
    Provide<ProximityService>(std::make_shared<DesktopProximityService>());
    web_ = std::make_shared<GtkWebEngine>(webData, std::string(g_get_user_cache_dir()) + "/tessrin-web");
    Provide<WebEngine>(web_);
    Provide<WebsiteDataStore>(web_->DefaultDataStore());
    Provide<ConnectivityService>(std::make_shared<GioConnectivityService>());
    Provide<Reachability>(std::make_shared<RouteReachability>());
    Provide<CameraService>(std::make_shared<GstCameraService>());
    Provide<AudioService>(std::make_shared<GstAudioService>());
    Provide<CameraAuthorization>(std::make_shared<DesktopCameraAuthorization>());
}

MainLoop& DesktopBackend::Loop() {
    return *loop_;
}

void DesktopBackend::RunOnWorker(std::function<void()> work) {
    workers_->Run(std::move(work));
}

bool DesktopBackend::RunUntil(const std::function<bool()>& condition, Duration timeout) {
    return loop_->RunUntil(condition, timeout);
}

// The GTK window is the phone's screen: its new size is the screen's, and the key window follows it.
void DesktopBackend::ScreenResized(Size size) {
    Screen::Main().SetBounds({0, 0, size.width, size.height});
    auto& application = Application::Shared();
    const Rect bar = application.StatusBarFrame();
    application.SetStatusBarFrame({bar.x, bar.y, size.width, bar.height});
    if (Window* window = application.KeyWindow()) {
        window->TransitionToSize(size);
    }
}

void DesktopBackend::BringWindowToFront() {
    lifecycle_->BringToFront();
}

bool DesktopBackend::SaveWindowPng(const std::string& path) {
    return renderer_->SavePng(path);
}

void DesktopBackend::AfterFramesDrawn(int frames, std::function<void()> done) {
    struct Wait {
        int left;
        std::function<void()> done;
        GtkWidget* toplevel;
        MainLoop* loop;
        gulong handler = 0;
    };
    GtkWidget* toplevel = renderer_->Toplevel();
    GdkFrameClock* clock = toplevel != nullptr ? gtk_widget_get_frame_clock(toplevel) : nullptr;
    if (clock == nullptr) {
        loop_->Post(std::move(done));
        return;
    }
    auto wait = std::make_unique<Wait>(Wait{frames, std::move(done), toplevel, loop_.get()});
    Wait* waiting = wait.get();
    // The signal owns the wait from here and frees it when it is disconnected.
    waiting->handler = g_signal_connect_data(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* frameClock, gpointer data) {
            auto* self = static_cast<Wait*>(data);
            if (--self->left > 0) {
                gtk_widget_queue_draw(self->toplevel);
                return;
            }
            MainLoop* loop = self->loop;
            auto finished = std::move(self->done);
            g_signal_handler_disconnect(frameClock, self->handler);
            loop->Post(std::move(finished));
        }),
        wait.release(), +[](gpointer data, GClosure*) { std::unique_ptr<Wait>(static_cast<Wait*>(data)); },
        GConnectFlags{});
    gtk_widget_queue_draw(toplevel);
}

const std::string& DesktopBackend::AnalyticsFile() const {
    return analytics_->FilePath();
}

}  // namespace Platform::Desktop
