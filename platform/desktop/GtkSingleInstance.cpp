/*
 * Uses GApplication to settle which process owns the application id and to carry a command line to
 * that process. Register decides the role, and a later process then calls Forward. Its arguments
 * arrive in the first process as a "command-line" signal, where OnCommandLine passes them to the
 * handler and returns the handler's status.
 */
#include "platform/desktop/GtkSingleInstance.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/desktop/GlibMainLoop.h"

namespace Platform::Desktop {

GtkSingleInstance::GtkSingleInstance()
    : application_(g_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE)) {
    g_signal_connect(application_, "command-line", G_CALLBACK(&GtkSingleInstance::OnCommandLine), this);
}

GtkSingleInstance::~GtkSingleInstance() {
    // The signal holds a bare pointer to this object, so it is disconnected first in case the
    // application outlives this reference.
    g_signal_handlers_disconnect_by_data(application_, this);
    g_object_unref(application_);
}

// An empty address counts as unset. The fallback looks for a file such as /run/user/1000/bus, and
// the error_code overload makes a failed lookup false instead of an exception. No connection is
// tried.
bool GtkSingleInstance::SessionBusAvailable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

GtkSingleInstance::Role GtkSingleInstance::Register() {
    GError* error = nullptr;
    if (!g_application_register(application_, nullptr, &error)) {
        // A second full app beside a running one that is slow to answer would only add to the load,
        // and would not be the one the user sees.
        g_printerr(
            "TessrinApp: the session bus or the running TessrinApp did not answer (%s); nothing was "
            "started or delivered\n",
            error->message);
        g_error_free(error);
        return Role::kNotAnswered;
    }
    // Whether the application is remote is known only once registration has succeeded.
    if (g_application_get_is_remote(application_)) {
        return Role::kLater;
    }
    // Notifications sent through this process's application name this one.
    g_application_set_default(application_);
    return Role::kFirst;
}

// The pointers refer to the caller's strings, which stay alive as the call blocks. The closing
// null is not counted: two arguments give three pointers and a count of 2.
int GtkSingleInstance::Forward(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The running instance answers; its exit status is ours.
    return g_application_run(application_, static_cast<int>(arguments.size()), argv.data());
}

int GtkSingleInstance::OnCommandLine(GApplication* /*application*/, GApplicationCommandLine* commandLine,
                                     void* self) {
    auto& instance = *static_cast<GtkSingleInstance*>(self);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(commandLine, &argc);
    const std::vector<std::string> arguments(argv, argv + argc);
    g_strfreev(argv);
    // Both callbacks hold commandLine without a reference, so a handler must not keep them after
    // it returns. The "%s" format keeps percent signs in a line literal.
    const Sender sender{[commandLine](const std::string& line) {
                            g_application_command_line_print(commandLine, "%s\n", line.c_str());
                        },
                        [commandLine](const std::string& line) {
                            g_application_command_line_printerr(commandLine, "%s\n", line.c_str());
                        }};
    // The status stays 1 unless the call below completes; with no handler set it becomes 0.
    int status = 1;
    GlibMainLoop::Guarded([&] { status = instance.handler_ ? instance.handler_(arguments, sender) : 0; });
    return status;
}

}  // namespace Platform::Desktop
