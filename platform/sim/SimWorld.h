#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/foundation/Paths.h"
#include "platform/sim/SimAlertPresenter.h"
#include "platform/sim/SimAnalyticsService.h"
#include "platform/sim/SimConnectivityService.h"
#include "platform/sim/SimLocationService.h"
#include "platform/sim/SimMainLoop.h"
#include "platform/sim/SimProximityService.h"
#include "platform/sim/SimReachability.h"
#include "platform/sim/SimUserNotificationCenter.h"
#include "platform/sim/SimWebEngine.h"

namespace Platform {
class Application;
class Device;
class Screen;
class UserDefaults;
class PushService;
}  // namespace Platform

namespace Platform::Sim {

struct SimOptions {
    // Empty: the application's own resources folder.
    std::string resourcesFolder;
    double windowWidth = 375;
    double windowHeight = 667;
};

// The simulation backend and its test controls. Installing it makes it the process's platform; its
// files live in a fresh temporary folder that is removed with it.
class SimWorld final : public Backend {
public:
    explicit SimWorld(SimOptions options = {});
    ~SimWorld() override;

    MainLoop& Loop() override { return *loop_; }
    void RunOnWorker(std::function<void()> work) override;
    std::string Name() const override { return "simulation"; }

    // Clock and queues.
    SimMainLoop& Clock() { return *loop_; }
    void RunUntilIdle() { loop_->RunUntilIdle(); }
    void AdvanceBy(Duration duration) { loop_->AdvanceBy(duration); }
    bool RunOneWorker();
    std::size_t PendingWorkers() const;
    // Worker work runs when the main loop is idle unless the test holds it.
    void HoldWorkers(bool hold) { holdWorkers_ = hold; }

    // Device, screen, status bar.
    Application& App();
    Device& GetDevice();
    Screen& GetScreen();
    void SetWindowSize(double width, double height);
    void SetOrientation(int orientation);

    // Services a test drives or observes.
    UserDefaults& Defaults();
    // A new UserDefaults instance reading the same file, as after a restart.
    void ReloadDefaults();
    PushService& Push();
    SimAnalyticsService& Analytics() { return *analytics_; }
    SimUserNotificationCenter& Notifications() { return *notifications_; }
    SimAlertPresenter& Alerts() { return *alerts_; }
    SimWebEngine& Web() { return *web_; }
    SimLocationService& Location() { return *location_; }
    SimProximityService& Proximity() { return *proximity_; }
    SimReachability& NetworkReachability() { return *reachability_; }
    SimConnectivityService& Connectivity() { return *connectivity_; }
    const Paths& GetPaths() const { return *paths_; }
    const std::string& Root() const { return root_; }

    // Notable platform calls in order ("badge -1", "window key and visible", ...).
    const std::vector<std::string>& Journal() const { return journal_; }
    void Note(const std::string& what) { journal_.push_back(what); }

private:
    std::string root_;
    std::unique_ptr<SimMainLoop> loop_;
    // Work may be queued from any thread; it runs on the thread that drains the queue.
    mutable std::mutex workersMutex_;
    std::deque<std::function<void()>> workers_;
    std::atomic<bool> holdWorkers_ = false;
    std::shared_ptr<Paths> paths_;
    std::shared_ptr<SimAnalyticsService> analytics_;
    std::shared_ptr<SimUserNotificationCenter> notifications_;
    std::shared_ptr<SimAlertPresenter> alerts_;
    std::shared_ptr<SimWebEngine> web_;
    std::shared_ptr<SimLocationService> location_ = std::make_shared<SimLocationService>();
    std::shared_ptr<SimProximityService> proximity_ = std::make_shared<SimProximityService>();
    std::shared_ptr<SimReachability> reachability_ = std::make_shared<SimReachability>();
    std::shared_ptr<SimConnectivityService> connectivity_ = std::make_shared<SimConnectivityService>();
    std::vector<std::string> journal_;
    std::shared_ptr<UserDefaults> defaults_;
    // Replaced defaults stay alive: code may still hold a reference from before the reload.
    std::vector<std::shared_ptr<UserDefaults>> retiredDefaults_;
};

}  // namespace Platform::Sim
