// Every hand-over to the system's handlers passes the one gate: no app or platform source but the gate
// calls Application::OpenUrl. The delegate's OpenUrl (a link the app receives, three arguments) is
// another method of the same name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TESSRIN_SOURCE_DIR;

// The code without comments and string or character literals, line breaks kept for line numbers.
std::string CodeOnly(const std::string& text) {
    std::string code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) {
                break;
            }
            code += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const auto end = text.find("*/", i + 2);
            for (; i < std::min(end, text.size()); ++i) {
                code += text[i] == '\n' ? "\n" : "";
            }
            ++i;
        } else if (text.compare(i, 2, "R\"") == 0) {
            const auto open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const auto end = text.find(close, open);
            for (; i < std::min(end + close.size() - 1, text.size()); ++i) {
                code += text[i] == '\n' ? "\n" : "";
            }
            code += "\"\"";
        } else if (text[i] == '"' || text[i] == '\'') {
            const char quote = text[i];
            for (++i; i < text.size() && text[i] != quote; ++i) {
                i += text[i] == '\\' ? 1 : 0;
            }
            code += quote;
            code += quote;
        } else {
            code += text[i];
        }
    }
    return code;
}

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// How many arguments the call or declaration at `open` (a "(") has; -1 without a "(".
int ArgumentCount(const std::string& code, std::size_t open) {
    if (open >= code.size() || code[open] != '(') {
        return -1;
    }
    int depth = 0;
    int commas = 0;
    bool empty = true;
    for (std::size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                return empty ? 0 : commas + 1;
            }
        } else if (depth == 1) {
            commas += c == ',' ? 1 : 0;
            empty = empty && std::isspace(static_cast<unsigned char>(c)) != 0;
        }
    }
    return -1;
}

// "file:line" of every use of the application's OpenUrl (a name OpenUrl not followed by three
// arguments) in the code of one file.
std::vector<std::string> ApplicationOpenUrlUses(const fs::path& file) {
    std::ifstream in(file);
    const std::string code = CodeOnly(std::string(std::istreambuf_iterator<char>(in), {}));
    std::vector<std::string> uses;
    const std::string name = "OpenUrl";
    for (auto at = code.find(name); at != std::string::npos; at = code.find(name, at + name.size())) {
        const auto end = at + name.size();
        if ((at > 0 && IsWordCharacter(code[at - 1])) || (end < code.size() && IsWordCharacter(code[end]))) {
            continue;
        }
        auto open = end;
        while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open])) != 0) {
            ++open;
        }
        if (ArgumentCount(code, open) != 3) {
            const auto line =
                1 + std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            uses.push_back(fs::relative(file, kRoot).string() + ":" + std::to_string(line));
        }
    }
    return uses;
}

bool IsSource(const fs::path& file) {
    const auto extension = file.extension();
    return extension == ".cpp" || extension == ".h" || extension == ".hpp" || extension == ".cc";
}

// The app's and the platform's sources: everything but the tests, benchmarks, fuzz targets, tools and
// build folders.
std::vector<fs::path> AppSources() {
    std::vector<fs::path> sources;
    for (const auto& top : fs::directory_iterator(kRoot)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.starts_with(".") || name.starts_with("build") || name == "tests" ||
            name == "bench" || name == "fuzz" || name == "tools") {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (entry.is_regular_file() && IsSource(entry.path())) {
                sources.push_back(entry.path());
            }
        }
    }
    return sources;
}

TEST(SystemHandOverSourceTest, OnlyTheGateCallsTheApplicationsOpenUrl) {
    const std::vector<std::string> allowedFiles{"platform/ui/Application.h", "platform/ui/Application.cpp",
                                                "web/SystemLinkGate.cpp"};
    std::vector<std::string> elsewhere;
    std::size_t inGate = 0;
    for (const auto& file : AppSources()) {
        const std::string relative = fs::relative(file, kRoot).string();
        const auto uses = ApplicationOpenUrlUses(file);
        if (relative == "web/SystemLinkGate.cpp") {
            inGate += uses.size();
        } else if (std::find(allowedFiles.begin(), allowedFiles.end(), relative) == allowedFiles.end()) {
            elsewhere.insert(elsewhere.end(), uses.begin(), uses.end());
        }
    }
    EXPECT_EQ(inGate, 1u) << "the gate's own call was not found: the scan has gone blind";
    EXPECT_TRUE(elsewhere.empty()) << "OpenUrl outside the gate: " << ::testing::PrintToString(elsewhere);
}

}  // namespace
