#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GApplication GApplication;
typedef struct _GApplicationCommandLine GApplicationCommandLine;

namespace Platform::Desktop {

// One application instance per user session, over D-Bus: the first instance registers its name on the
// session bus; a later one hands its command line to it and ends with the answer's exit status.
// Without a session bus every instance runs alone.
class GtkSingleInstance {
public:
    static constexpr const char* kApplicationId = "org.tessrin.TessrinApp";

    // What the running instance does with a command line from another: arguments (the program name
    // first), the sender's working folder, a way to write to its error output; returns its exit status.
    using Handler =
        std::function<int(const std::vector<std::string>& arguments, const std::string& workingFolder,
                          const std::function<void(const std::string&)>& printError)>;

    GtkSingleInstance();
    ~GtkSingleInstance();
    GtkSingleInstance(const GtkSingleInstance&) = delete;
    GtkSingleInstance& operator=(const GtkSingleInstance&) = delete;

    // True when a session bus is named in the environment.
    static bool SessionBusAvailable();

    // The exit status when the bus or the running instance did not answer.
    static constexpr int kNotAnswered = 1;

    // When another instance runs: hands it this command line and returns its exit status. Otherwise
    // this instance becomes the one that others reach, and the result is empty. When registering
    // fails (the running instance too slow to answer), reports it on the error output and returns
    // kNotAnswered: it never runs as a second instance.
    std::optional<int> ForwardToRunningInstance(int argc, char** argv);
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

private:
    static int OnCommandLine(GApplication* application, GApplicationCommandLine* commandLine, void* self);

    GApplication* application_ = nullptr;
    Handler handler_;
};

}  // namespace Platform::Desktop
