/*
 * Sets up a simulated platform for tests and installs it as the process's backend. The constructor
 * makes a temporary folder, registers the service objects with Provide, and calls UseBackend as
 * its last step, when they are in place. Accessors such as App and Defaults look their objects up
 * again through Get. Worker jobs are queued under a mutex, and the main loop's idle hook runs them
 * one at a time.
 */
#include "platform/sim/SimWorld.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/PushService.h"
#include "platform/sim/SimCameraAuthorization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#ifndef TESSRIN_RESOURCES_DIR
#error "TESSRIN_RESOURCES_DIR must name the application's resources folder"
#endif

namespace Platform::Sim {
namespace {

std::string MakeTempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessrin-sim-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in this buffer, so after the call pattern holds
    // the created folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Error("cannot create a temporary folder for the simulation");
    }
    return pattern;
}

}  // namespace

SimWorld::SimWorld(SimOptions options)
    : root_(MakeTempRoot()),
      loop_(std::make_unique<SimMainLoop>()),
      analytics_(std::make_shared<SimAnalyticsService>()),
      notifications_(std::make_shared<SimUserNotificationCenter>()),
      alerts_(std::make_shared<SimAlertPresenter>()),
      web_(std::make_shared<SimWebEngine>()) {
    const std::string resources =
        options.resourcesFolder.empty() ? TESSRIN_RESOURCES_DIR : options.resourcesFolder;
    paths_ = std::make_shared<Paths>(root_ + "/data", root_ + "/preferences", resources);
    Provide(paths_);
    Provide(std::make_shared<Bundle>(resources));
    defaults_ = std::make_shared<UserDefaults>(paths_->Preferences() + "/preferences.json");
    Provide(defaults_);
    Provide(std::make_shared<NotificationCenter>());
    Provide(std::make_shared<Screen>(Rect{0, 0, options.windowWidth, options.windowHeight}));
    Provide(std::make_shared<Device>());
    Provide(std::make_shared<PushService>());
    auto application = std::make_shared<Application>();
    application->SetObserver([this](const std::string& what) { Note(what); });
    application->SetStatusBarFrame({0, 0, options.windowWidth, 20});
    Provide(application);
    // The explicit type registers the object under its interface, while the member keeps the
    // simulation type for the test controls.
    Provide<AnalyticsService>(analytics_);
    Provide<UserNotificationCenter>(notifications_);
    Provide<AlertPresenter>(alerts_);
    Provide<WebEngine>(web_);
    Provide<LocationService>(location_);
    Provide<ProximityService>(proximity_);
    Provide<Platform::Reachability>(reachability_);
    Provide<ConnectivityService>(connectivity_);
    Provide<WebsiteDataStore>(std::make_shared<SimWebsiteDataStore>());
    Provide<CameraAuthorization>(std::make_shared<SimCameraAuthorization>());
    // Each call runs at most one job and returns true only if one ran. While workers are held it
    // returns false without touching the queue, so the jobs stay for later.
    loop_->SetIdleHook([this] { return !holdWorkers_ && RunOneWorker(); });
    UseBackend(this);
}

SimWorld::~SimWorld() {
    // Uninstalled first, while the members still exist. The error_code overload below keeps a file
    // system error from throwing out of the destructor.
    UseBackend(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void SimWorld::RunOnWorker(std::function<void()> work) {
    const std::lock_guard lock(workersMutex_);
    workers_.push_back(std::move(work));
}

bool SimWorld::RunOneWorker() {
    std::function<void()> work;
    {
        const std::lock_guard lock(workersMutex_);
        if (workers_.empty()) {
            return false;
        }
        // Taken out under the lock but run after it is released: the mutex is not recursive, so a
        // job that calls RunOnWorker would otherwise block on it.
        work = std::move(workers_.front());
        workers_.pop_front();
    }
    work();
    return true;
}

std::size_t SimWorld::PendingWorkers() const {
    const std::lock_guard lock(workersMutex_);
    return workers_.size();
}

Application& SimWorld::App() {
    return Get<Application>();
}
Device& SimWorld::GetDevice() {
    return Get<Device>();
}
Screen& SimWorld::GetScreen() {
    return Get<Screen>();
}
UserDefaults& SimWorld::Defaults() {
    return Get<UserDefaults>();
}
PushService& SimWorld::Push() {
    return Get<PushService>();
}

void SimWorld::ReloadDefaults() {
    retiredDefaults_.push_back(defaults_);
    defaults_ = std::make_shared<UserDefaults>(paths_->Preferences() + "/preferences.json");
    // Defaults() resolves through Get, so the new instance must be registered as well as stored.
    Provide(defaults_);
}

void SimWorld::SetWindowSize(double width, double height) {
    GetScreen().SetBounds({0, 0, width, height});
    App().SetStatusBarFrame({0, 0, width, 20});
}

void SimWorld::SetOrientation(int orientation) {
    App().SetStatusBarOrientation(orientation);
    GetDevice().SetOrientation(orientation);
    // Posted last, so observers that read the application or the device already see the new
    // orientation.
    Get<NotificationCenter>().Post(Application::kDidChangeStatusBarOrientationNotification);
}

}  // namespace Platform::Sim
