#include "shell/CommandLine.h"

#include <charconv>

#include "platform/core/Error.h"
#include "shell/NotificationPayload.h"

namespace Tessrin::IOS {
namespace {

const std::set<std::string>& TextOptions() {
    static const std::set<std::string> options = {
        "--open",      "--notify",      "--backend",          "--screenshot",
        "--until-url", "--until-alert", "--until-screenshot", "--answer-alert"};
    return options;
}

const std::set<std::string>& NumberOptions() {
    static const std::set<std::string> options = {"--first-page-timeout", "--run-for", "--answer-button"};
    return options;
}

const std::set<std::string>& Flags() {
    static const std::set<std::string> flags = {"--help", "--exit-after-first-page"};
    return flags;
}

const std::vector<std::string>& StartOnlyOptions() {
    static const std::vector<std::string> options = {
        "--screenshot",  "--exit-after-first-page", "--first-page-timeout", "--run-for",      "--until-url",
        "--until-alert", "--until-screenshot",      "--answer-alert",       "--answer-button"};
    return options;
}

Platform::Error Refused(const std::string& what) {
    return Platform::Error(what, "ArgumentException");
}

int ParseNumber(const std::string& option, const std::string& text) {
    int number = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (status != std::errc() || end != text.data() + text.size() || number < 0) {
        throw Refused(option + " needs a whole number, not \"" + text + "\"");
    }
    return number;
}

}  // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments, Origin origin) {
    const bool forwarded = origin == Origin::Forwarded;
    CommandLine line;
    line.program_ = arguments.empty() ? "TessrinApp" : arguments.front();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        if (name == "-h") {
            name = "--help";
        } else if (const auto equals = name.find('=');
                   name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (Flags().contains(name)) {
            if (value) {
                throw Refused(name + " takes no value");
            }
            line.flags_.insert(name);
            continue;
        }
        if (forwarded && name == "--notify") {
            throw Refused("a notification reaches the running app as its text, never as a file to open");
        }
        const bool payloadText = forwarded && name == kPayloadText;
        if (!payloadText && !TextOptions().contains(name) && !NumberOptions().contains(name)) {
            throw Refused("unknown argument \"" + arguments[i] + "\"");
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                // The desktop entry's "--open %u" leaves a bare --open when it starts the app without a link.
                if (name == "--open") {
                    break;
                }
                throw Refused(name + " needs a value");
            }
            value = arguments[++i];
        }
        if (NumberOptions().contains(name)) {
            ParseNumber(name, *value);
        }
        // An empty link or file would read as none given: the app would start as if asked for nothing.
        if (value->empty() && (name == "--open" || name == "--notify")) {
            throw Refused(name + (name == "--open" ? " needs a link" : " needs a file") +
                          ", not an empty text");
        }
        line.values_[name] = *value;
    }
    return line;
}

CommandLine CommandLine::Parse(int argc, char** argv) {
    return Parse(std::vector<std::string>(argv, argv + argc));
}

CommandLine CommandLine::WithPayloadText(const std::string& text) const {
    CommandLine line = *this;
    line.values_.erase("--notify");
    line.values_[kPayloadText] = text;
    return line;
}

std::vector<std::string> CommandLine::Arguments() const {
    std::vector<std::string> arguments{program_};
    for (const auto& [name, value] : values_) {
        arguments.push_back(name + "=" + value);
    }
    arguments.insert(arguments.end(), flags_.begin(), flags_.end());
    return arguments;
}

std::vector<std::string> CommandLine::StartOptions() const {
    std::vector<std::string> given;
    for (const auto& option : StartOnlyOptions()) {
        if (values_.contains(option) || flags_.contains(option)) {
            given.push_back(option);
        }
    }
    return given;
}

std::string CommandLine::Value(const std::string& option) const {
    const auto it = values_.find(option);
    return it == values_.end() ? "" : it->second;
}

std::optional<int> CommandLine::Number(const std::string& option) const {
    const auto it = values_.find(option);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return ParseNumber(option, it->second);
}

std::string CommandLine::Usage() {
    return "Usage: TessrinApp [--backend=desktop|sim] [OPTION...]\n"
           "       TessrinApp --open LINK\n"
           "       TessrinApp --notify FILE\n"
           "\n"
           "Shows the Tessrin portal in a window. While it runs, a second TessrinApp hands its link or\n"
           "notification to it, brings its window to the front and ends; without a running app, the app\n"
           "starts and opens it.\n"
           "\n"
           "Commands:\n"
           "  --open LINK              open a portal link (http, https or tessrin:)\n"
           "  --notify FILE            deliver the notification payload in FILE, a JSON object such as\n"
           "                           {\"aps\": {\"alert\": \"text\", \"badge\": 1}}, at most " +
           std::to_string(NotificationPayload::kMaxBytes) +
           " bytes;\n"
           "                           FILE may be a pipe such as /dev/stdin, read within " +
           std::to_string(NotificationPayload::kReadLimit.count()) +
           " seconds\n"
           "  -h, --help               print this text and exit\n"
           "\n"
           "Options (all but --backend act only on an app this command starts):\n"
           "  --backend=desktop|sim    the window (the default with a display) or the headless simulation\n"
           "  --screenshot FILE        save a PNG of the window once the first page is shown, then exit\n"
           "  --exit-after-first-page  exit once the first page is shown\n"
           "  --first-page-timeout S   how long those two wait for the first page (default 60 seconds)\n"
           "  --run-for S              exit after S seconds\n"
           "  --until-url TEXT         with --run-for: exit 0 once a page whose address contains TEXT is "
           "shown\n"
           "  --until-alert TEXT       with --run-for: exit 0 once an alert whose message contains TEXT is "
           "open\n"
           "  --until-screenshot FILE  with --run-for: save a PNG of the window first\n"
           "  --answer-alert TEXT      press a button of each alert whose message contains TEXT\n"
           "  --answer-button N        the button --answer-alert presses (default 0)\n"
           "\n"
           "Environment:\n"
           "  TESSRIN_SETTINGS         the JSON settings file of secrets\n"
           "                           (default ~/.config/tessrin/settings.json, mode 0600)\n"
           "  TESSRIN_DECRYPTION_PASSWORD, TESSRIN_PROXIMITY_KEY_SHARED, ... each secret by name\n"
           "  TESSRIN_TEXTS            a JSON file of configured texts that replace the built-in ones\n"
           "  TESSRIN_CAMERA_SOURCE    image or video files used as the camera (colon-separated)\n"
           "  TESSRIN_CODEREADER_MODULE  the barcode reader module (default: the one built with the app)\n"
           "  TESSRIN_WINDOW_SIZE=WxH  the window's size when it opens (default 375x667, at least 240x320,\n"
           "                           at most 8192x8192); it can be resized\n"
           "  TESSRIN_RECORD_SYSTEM_LINKS=1  write down links for the system instead of opening them\n"
           "\n"
           "Exit status: 0 done; 1 failed (also: the running app did not answer); 2 refused (an unknown\n"
           "argument, a bad link, payload or configuration); 3 a page or alert waited for did not come.\n";
}

}  // namespace Tessrin::IOS
