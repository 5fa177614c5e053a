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
    // The arguments with the program name first. Throws Platform::Error naming the first argument that
    // is not known, an option without its value, or a number that is not one.
    static CommandLine Parse(const std::vector<std::string>& arguments);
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

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

}  // namespace Tessrin::IOS
