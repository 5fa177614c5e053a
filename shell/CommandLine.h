#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Tessrin::IOS {

// The application's command line: commands (--open, --notify, --help), the backend and the options for
// scripts and tests. Options take their value as "--name VALUE" or "--name=VALUE".
class CommandLine {
public:
    // Who wrote the command line: a user (a terminal, a desktop entry), or a later invocation handing
    // its own to the running app, with the notification as its text (WithPayloadText): the running app
    // never opens a file it is sent.
    enum class Origin { User, Forwarded };

    // The arguments with the program name first. Throws Platform::Error naming the first argument that
    // is not known, an option without its value, or a number that is not one.
    static CommandLine Parse(const std::vector<std::string>& arguments, Origin origin = Origin::User);
    static CommandLine Parse(int argc, char** argv);

    // What --help prints: commands, options, the environment variables that matter, exit statuses.
    static std::string Usage();

    bool Help() const { return flags_.contains("--help"); }
    bool Has(const std::string& flag) const { return flags_.contains(flag); }
    // The option's value; empty when it was not given.
    std::string Value(const std::string& option) const;
    // A number option's value, checked while parsing.
    std::optional<int> Number(const std::string& option) const;

    // The link of --open and the payload file of --notify.
    std::string Link() const { return Value("--open"); }
    std::string PayloadFile() const { return Value("--notify"); }
    // The notification's text, once the invocation given the file has read it.
    std::string PayloadText() const { return Value(kPayloadText); }

    // This command line with the notification's file replaced by its text, as the running app gets it.
    CommandLine WithPayloadText(const std::string& text) const;
    // The arguments that parse back to this command line (with Origin::Forwarded), program name first.
    std::vector<std::string> Arguments() const;
    // The options given that act only on an app this invocation starts (its window's picture, the
    // watches that end it), in the order of Usage's names.
    std::vector<std::string> StartOptions() const;

private:
    static constexpr const char* kPayloadText = "--notify-text";

    std::string program_;
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

}  // namespace Tessrin::IOS
