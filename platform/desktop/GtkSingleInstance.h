#pragma once

#include <functional>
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

    // The sender's console, as the running instance writes to it: a line on its output or error output.
    struct Sender {
        std::function<void(const std::string&)> print;
        std::function<void(const std::string&)> printError;
    };
    // What the running instance does with a command line from another: its arguments (the program
    // name first) and its console; returns its exit status.
    using Handler = std::function<int(const std::vector<std::string>& arguments, const Sender& sender)>;

    // What registering on the bus made of this instance.
    enum class Role {
        kFirst,       // the one that others reach: it runs the app
        kLater,       // another runs: this one only hands over its command line (Forward)
        kNotAnswered  // the bus or the running instance did not answer; reported on the error output
    };

    GtkSingleInstance();
    ~GtkSingleInstance();
    GtkSingleInstance(const GtkSingleInstance&) = delete;
    GtkSingleInstance& operator=(const GtkSingleInstance&) = delete;

    // True when a session bus is named in the environment.
    static bool SessionBusAvailable();

    // The exit status when the bus or the running instance did not answer.
    static constexpr int kNotAnswered = 1;

    // Registers on the session bus. When that fails (most often the running instance too slow to
    // answer), the caller ends with kNotAnswered: it never runs as a second instance.
    Role Register();
    // A later instance: hands the running one these arguments (the program name first) and returns
    // its exit status.
    int Forward(const std::vector<std::string>& arguments);
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

private:
    static int OnCommandLine(GApplication* application, GApplicationCommandLine* commandLine, void* self);

    GApplication* application_ = nullptr;
    Handler handler_;
};

}  // namespace Platform::Desktop
