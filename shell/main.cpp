// Chooses the platform backend and starts the application on it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "platform/foundation/UrlUserInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/PushService.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "services/AppSecrets.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/NotificationPayload.h"
#include "shell/Program.h"
#include "web/TessrinWkController.h"

#if TESSRIN_HAS_DESKTOP
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/GtkAlertPresenter.h"
#include "platform/desktop/GtkSingleInstance.h"
#include "platform/desktop/WindowSizeSetting.h"
#endif

namespace {

using Tessrin::IOS::CommandLine;

std::string BackendArgument(const CommandLine& commandLine) {
    if (const std::string backend = commandLine.Value("--backend"); !backend.empty()) {
        return backend;
    }
#if TESSRIN_HAS_DESKTOP
    if (Platform::Desktop::DesktopBackend::DisplayAvailable()) {
        return "desktop";
    }
#endif
    return "sim";
}

// The refusal line of a link or payload that cannot be used, for the sender's error output.
std::string Refusal(const std::string& what, const std::exception& error) {
    return "TessrinApp: " + what + ": " + error.what();
}

// The link and payload of a command line, checked as far as the sender can without the running app:
// the link is an absolute URI with an absolute path, the payload file a JSON object within the size of
// a notification. The file is read here, once, by the invocation it was given to: from then on the
// command line carries its text. Returns the refusal; the link itself is never repeated, as it may
// carry values meant for the portal only.
std::optional<std::string> RefusedDelivery(CommandLine& commandLine) {
    if (!commandLine.Link().empty()) {
        try {
            Tessrin::IOS::AppDelegate::CheckLink(commandLine.Link());
        } catch (const std::exception& error) {
            return Refusal("the link was not opened", error);
        }
    }
    if (!commandLine.PayloadFile().empty()) {
        try {
            using Tessrin::IOS::NotificationPayload;
            const std::string text = NotificationPayload::ReadFile(commandLine.PayloadFile());
            NotificationPayload::Parse(text);
            commandLine = commandLine.WithPayloadText(text);
        } catch (const std::exception& error) {
            return Refusal("the notification was not delivered", error);
        }
    }
    return std::nullopt;
}

// Delivers on the main thread what a command line carries (the application's own, after its launch, or
// a later invocation's): its link and its notification's text, never a file to open. A link or payload
// that cannot be used is reported, never raised. Returns the exit status for the sender: 0 delivered,
// 2 refused.
int Deliver(const CommandLine& commandLine, const std::function<void(const std::string&)>& printError) {
    int status = 0;
    const auto refuse = [&](const std::string& what, const std::exception& error) {
        const std::string line = Refusal(what, error);
        Platform::Console::WriteLine(line);
        printError(line);
        status = 2;
    };
    if (const std::string link = commandLine.Link(); !link.empty()) {
        try {
            Tessrin::IOS::AppDelegate::CheckLink(link);
            Platform::Application::Shared().DeliverUrl(link);
        } catch (const std::exception& error) {
            refuse("the link was not opened", error);
        }
    }
    if (const std::string text = commandLine.PayloadText(); !text.empty()) {
        try {
            Platform::PushService::Shared().DeliverRemoteNotification(
                Tessrin::IOS::NotificationPayload::Parse(text));
        } catch (const std::exception& error) {
            refuse("the notification was not delivered", error);
        }
    }
    return status;
}

#if TESSRIN_HAS_DESKTOP
// For scripts and tests: once the first portal page (or the offline page) is up, ends the application;
// asked for a picture, it first waits for the window to draw the page and saves it.
class FirstPageWatch {
public:
    FirstPageWatch(Platform::Desktop::DesktopBackend& backend, std::string screenshot,
                   Platform::Duration timeout)
        : backend_(backend), screenshot_(std::move(screenshot)) {
        auto& loop = backend_.Loop();
        // Often enough that the exit follows the page closely; a check costs next to nothing.
        poll_ = loop.StartRepeating(std::chrono::milliseconds(10), [this] { Check(); });
        deadline_ = loop.PostAfter(timeout, [this] {
            std::cerr << "TessrinApp: no page was shown in time\n";
            Finish(3);
        });
    }

    int ExitCode() const { return exitCode_; }

private:
    static bool PageShown() {
        using Tessrin::IOS::Views::TessrinWkController;
        const auto& overlay = TessrinWkController::LaunchOverlay;
        const auto& web = TessrinWkController::SharedWebView;
        return (overlay && overlay->Hidden()) || (web && web->Url() && !web->IsLoading() && !overlay);
    }

    void Check() {
        if (!PageShown() || settling_) {
            return;
        }
        settling_ = true;
        poll_->Invalidate();
        if (screenshot_.empty()) {
            Finish(0);
            return;
        }
        // The picture waits until the window has drawn the page.
        backend_.AfterFramesDrawn(kFramesBeforePicture, [this] {
            int code = 0;
            if (!backend_.SaveWindowPng(screenshot_)) {
                std::cerr << "TessrinApp: cannot save the window picture to " << screenshot_ << "\n";
                code = 1;
            }
            Finish(code);
        });
    }

    static constexpr int kFramesBeforePicture = 3;

    void Finish(int code) {
        exitCode_ = code;
        poll_->Invalidate();
        deadline_->Invalidate();
        backend_.Loop().Quit();
    }

    Platform::Desktop::DesktopBackend& backend_;
    std::string screenshot_;
    std::shared_ptr<Platform::Timer> poll_;
    std::shared_ptr<Platform::Timer> deadline_;
    bool settling_ = false;
    int exitCode_ = 0;
};

// For scripts and tests: ends the application after a time, or sooner once the shared web view has
// finished a page whose address contains untilUrl, or an alert whose message contains untilAlert is
// open (then it exits 0, after saving a picture of the window if asked; else 3 when either was given).
class RunWatch {
public:
    struct Goal {
        std::string untilUrl;
        std::string untilAlert;
        std::string screenshot;
    };

    RunWatch(Platform::Desktop::DesktopBackend& backend, Platform::Duration limit, Goal goal)
        : backend_(backend),
          goal_(std::move(goal)),
          exitCode_(goal_.untilUrl.empty() && goal_.untilAlert.empty() ? 0 : 3) {
        auto& loop = backend_.Loop();
        deadline_ = loop.PostAfter(limit, [this] {
            if (exitCode_ != 0) {
                std::cerr << "TessrinApp: the page or alert waited for did not come in time\n";
            }
            Finish();
        });
        if (exitCode_ != 0) {
            poll_ = loop.StartRepeating(std::chrono::milliseconds(100), [this] { Check(); });
        }
    }

    int ExitCode() const { return exitCode_; }

private:
    bool PageReached() const {
        if (goal_.untilUrl.empty()) {
            return true;
        }
        const auto& web = Tessrin::IOS::Views::TessrinWkController::SharedWebView;
        return web && !web->IsLoading() && web->Url().value_or("").find(goal_.untilUrl) != std::string::npos;
    }

    bool AlertOpen() const {
        if (goal_.untilAlert.empty()) {
            return true;
        }
        for (const auto& alert : backend_.Alerts().Open()) {
            if (alert->Message().find(goal_.untilAlert) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    void Check() {
        if (!PageReached() || !AlertOpen()) {
            return;
        }
        exitCode_ = 0;
        poll_->Invalidate();
        // Decisions the page still has in flight are answered, and the window painted, before the end.
        backend_.Loop().PostAfter(std::chrono::milliseconds(800), [this] {
            if (!goal_.screenshot.empty() && !backend_.SaveWindowPng(goal_.screenshot)) {
                std::cerr << "TessrinApp: cannot save the window picture to " << goal_.screenshot << "\n";
                exitCode_ = 1;
            }
            Finish();
        });
    }

    void Finish() {
        if (poll_) {
            poll_->Invalidate();
        }
        deadline_->Invalidate();
        backend_.Loop().Quit();
    }

    Platform::Desktop::DesktopBackend& backend_;
    Goal goal_;
    std::shared_ptr<Platform::Timer> poll_;
    std::shared_ptr<Platform::Timer> deadline_;
    int exitCode_;
};

// For scripts and tests: presses a button of each alert whose message contains the text, as a user
// would, once it is open.
class AlertAnswerer {
public:
    AlertAnswerer(Platform::Desktop::DesktopBackend& backend, std::string text, std::int64_t button)
        : backend_(backend), text_(std::move(text)), button_(button) {
        poll_ = backend_.Loop().StartRepeating(std::chrono::milliseconds(100), [this] { Check(); });
    }
    ~AlertAnswerer() { poll_->Invalidate(); }
    AlertAnswerer(const AlertAnswerer&) = delete;
    AlertAnswerer& operator=(const AlertAnswerer&) = delete;

private:
    void Check() {
        for (const auto& alert : backend_.Alerts().Open()) {
            if (alert->Message().find(text_) != std::string::npos) {
                backend_.Alerts().Answer(*alert, button_);
            }
        }
    }

    Platform::Desktop::DesktopBackend& backend_;
    std::string text_;
    std::int64_t button_;
    std::shared_ptr<Platform::Timer> poll_;
};

// A later invocation's command line, in the running app: what it brings is delivered, and the window
// comes to the front, where the user sees it; called with nothing, the window only comes forward.
int DeliverForwarded(Platform::Desktop::DesktopBackend& backend, const std::vector<std::string>& arguments,
                     const Platform::Desktop::GtkSingleInstance::Sender& sender) {
    CommandLine commandLine;
    try {
        commandLine = CommandLine::Parse(arguments, CommandLine::Origin::Forwarded);
    } catch (const std::exception& error) {
        const std::string line = Refusal("the command line was refused", error);
        Platform::Console::WriteLine(line);
        sender.printError(line);
        return 2;
    }
    const int status = Deliver(commandLine, sender.printError);
    if (status == 0) {
        backend.BringWindowToFront();
        if (commandLine.Link().empty() && commandLine.PayloadText().empty()) {
            sender.print("TessrinApp already runs: its window was brought to the front");
        }
    }
    return status;
}

// The options that act only on an app this invocation starts cannot be done by the running one: said,
// and nothing is sent, rather than an answer of success for a picture or a watch that never was.
std::optional<std::string> RefusedByTheRunningApp(const CommandLine& commandLine) {
    const auto options = commandLine.StartOptions();
    if (options.empty()) {
        return std::nullopt;
    }
    std::string named;
    for (const auto& option : options) {
        named += (named.empty() ? "" : ", ") + option;
    }
    return "TessrinApp: TessrinApp already runs, and " + named + (options.size() > 1 ? " act" : " acts") +
           " only on an app this command starts: nothing was sent to it (close it first)";
}

// With a session bus, one instance per user: a later invocation hands its link or notification to the
// running one and ends with its answer.
std::optional<int> ForwardToRunningInstance(std::unique_ptr<Platform::Desktop::GtkSingleInstance>& single,
                                            const CommandLine& commandLine) {
    using Platform::Desktop::GtkSingleInstance;
    if (!GtkSingleInstance::SessionBusAvailable()) {
        return std::nullopt;
    }
    single = std::make_unique<GtkSingleInstance>();
    switch (single->Register()) {
        case GtkSingleInstance::Role::kFirst:
            return std::nullopt;
        case GtkSingleInstance::Role::kNotAnswered:
            return GtkSingleInstance::kNotAnswered;
        case GtkSingleInstance::Role::kLater:
            break;
    }
    if (const auto refusal = RefusedByTheRunningApp(commandLine)) {
        std::cerr << *refusal << "\n";
        return 2;
    }
    return single->Forward(commandLine.Arguments());
}

// A scheme the app does not open is refused before the app starts: the information dictionary that
// lists the app's schemes is readable once the backend is installed.
std::optional<std::string> RefusedScheme(const CommandLine& commandLine) {
    if (commandLine.Link().empty()) {
        return std::nullopt;
    }
    const std::string scheme = Platform::TextUtil::ToLowerAscii(Platform::Uri(commandLine.Link()).Scheme());
    const auto schemes = Platform::Application::UrlSchemes();
    if (scheme == "http" || scheme == "https" ||
        std::find(schemes.begin(), schemes.end(), scheme) != schemes.end()) {
        return std::nullopt;
    }
    return "TessrinApp: the link was not opened: the application does not open " + scheme + " links";
}

int RunDesktop(const CommandLine& commandLine, int argc, char** argv) {
    // The window's size is configuration: refused before anything is sent or started.
    std::optional<Platform::Desktop::WindowSizeSetting::Reading> windowSize;
    try {
        windowSize = Platform::Desktop::WindowSizeSetting::FromEnvironment();
    } catch (const std::exception& error) {
        std::cerr << "TessrinApp: " << error.what() << "\n";
        return 2;
    }
    std::unique_ptr<Platform::Desktop::GtkSingleInstance> single;
    if (const auto status = ForwardToRunningInstance(single, commandLine)) {
        return *status;
    }
    if (windowSize && windowSize->note) {
        std::cerr << "TessrinApp: " << *windowSize->note << "\n";
    }
    Platform::Desktop::DesktopBackend backend;
    if (single) {
        single->SetHandler([&backend](const std::vector<std::string>& arguments,
                                      const Platform::Desktop::GtkSingleInstance::Sender& sender) {
            return DeliverForwarded(backend, arguments, sender);
        });
    }
    if (const auto refusal = RefusedScheme(commandLine)) {
        std::cerr << *refusal << "\n";
        return 2;
    }
    // The application's own link or notification follows its launch.
    if (!commandLine.Link().empty() || !commandLine.PayloadText().empty()) {
        backend.Loop().Post([commandLine] { Deliver(commandLine, [](const std::string&) {}); });
    }
    const std::string screenshot = commandLine.Value("--screenshot");
    std::unique_ptr<FirstPageWatch> watch;
    if (!screenshot.empty() || commandLine.Has("--exit-after-first-page")) {
        const auto timeout = std::chrono::seconds(commandLine.Number("--first-page-timeout").value_or(60));
        watch = std::make_unique<FirstPageWatch>(backend, screenshot, timeout);
    }
    std::unique_ptr<RunWatch> run;
    if (const auto seconds = commandLine.Number("--run-for")) {
        run = std::make_unique<RunWatch>(
            backend, std::chrono::seconds(*seconds),
            RunWatch::Goal{commandLine.Value("--until-url"), commandLine.Value("--until-alert"),
                           commandLine.Value("--until-screenshot")});
    }
    std::unique_ptr<AlertAnswerer> answerer;
    if (const std::string text = commandLine.Value("--answer-alert"); !text.empty()) {
        answerer =
            std::make_unique<AlertAnswerer>(backend, text, commandLine.Number("--answer-button").value_or(0));
    }
    const int result = Tessrin::IOS::Program::Main(argc, argv);
    if (run && run->ExitCode() != 0) {
        return run->ExitCode();
    }
    return watch ? watch->ExitCode() : result;
}
#endif

// The simulation runs the launch headless, answers the notification prompt and reports what it did.
int RunSimulation(int argc, char** argv) {
    using namespace Tessrin::IOS;
    Platform::Sim::SimWorld world;
    world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation) TessrinSim");
    const int result = Program::Main(argc, argv);
    world.Notifications().Answer(true);
    world.RunUntilIdle();

    // The report's URLs as every console line writes them: without their user information.
    const auto logged = [](const std::string& text) { return Platform::UrlUserInfo::ForLog(text); };
    std::cout << "backend: simulation\n";
    std::cout << "base URL: " << AppDelegate::BaseUrl << "\n";
    std::cout << "home URL: " << AppDelegate::HomeUrl.value_or("") << "\n";
    std::cout << "pending URL: \"" << logged(AppDelegate::PendingUrl.value_or("")) << "\"\n";
    std::cout
        << "user agent: "
        << Platform::UserDefaults::Standard().StringForKey(Texts::UserAgentDefaultsKey).value_or("(none)")
        << "\n";
    if (const auto& webView = Tessrin::IOS::Views::TessrinWkController::SharedWebView) {
        std::cout << "loaded pages:\n";
        for (const auto& load : webView->Loads()) {
            std::cout << "  " << logged(load.url) << "\n";
        }
        std::cout << "current page: " << logged(webView->Url().value_or("(none)")) << "\n";
    }
    std::cout << "platform calls:\n";
    for (const auto& line : world.Journal()) {
        std::cout << "  " << logged(line) << "\n";
    }
    std::cout << "analytics events: " << world.Analytics().Events().size() << "\n";
    for (const auto& event : world.Analytics().Events()) {
        std::cout << "  " << event.name;
        for (const auto& [key, value] : event.parameters.value_or(Platform::AnalyticsService::Parameters{})) {
            std::cout << " " << key << "=" << value;
        }
        std::cout << "\n";
    }
    return result;
}

// Configuration errors and what the command line hands over are refused before anything starts or is
// sent; the notification's file is read, and its text taken into the command line. Returns the exit
// status of a refusal, printed on the error output.
std::optional<int> RefusedAtStart(CommandLine& commandLine) {
    try {
        Tessrin::IOS::Texts::LoadOverridesFromEnvironment();
    } catch (const std::exception& error) {
        std::cerr << "TessrinApp: " << error.what() << "\n";
        return 2;
    }
    Tessrin::IOS::AppSecrets::CheckSettingsFile();
    if (const auto refusal = RefusedDelivery(commandLine)) {
        std::cerr << *refusal << "\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    try {
        commandLine = CommandLine::Parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "TessrinApp: " << error.what() << "\n\n" << CommandLine::Usage();
        return 2;
    }
    if (commandLine.Help()) {
        std::cout << CommandLine::Usage();
        return 0;
    }
    try {
        if (const auto refused = RefusedAtStart(commandLine)) {
            return *refused;
        }
        const std::string backend = BackendArgument(commandLine);
        if (backend == "sim") {
            return RunSimulation(argc, argv);
        }
#if TESSRIN_HAS_DESKTOP
        if (backend == "desktop") {
            return RunDesktop(commandLine, argc, argv);
        }
#endif
        std::cerr << "TessrinApp: unknown backend: " << backend
                  << " (use --backend=sim or --backend=desktop)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "TessrinApp: " << e.what() << "\n";
        return 1;
    }
}
