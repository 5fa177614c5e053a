#pragma once

// What poppler's command-line tools (pdfinfo, pdftotext; scripts/setup installs them) read in a PDF
// file: a reader of another project than the library that wrote it.
#include <cstdio>
#include <memory>
#include <string>

namespace TestSupport {

class PdfReader {
public:
    // The number of pages, 0 when the file cannot be read as a PDF.
    static int Pages(const std::string& path) {
        const std::string info = Output("pdfinfo " + Quoted(path) + " 2>/dev/null");
        const auto at = info.find("\nPages:");
        return at == std::string::npos ? 0 : std::stoi(info.substr(at + 7));
    }
    // The text on its pages.
    static std::string Text(const std::string& path) {
        return Output("pdftotext " + Quoted(path) + " - 2>/dev/null");
    }

private:
    static std::string Quoted(const std::string& path) {
        std::string quoted = "'";
        for (const char c : path) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }
    static std::string Output(const std::string& command) {
        std::string output;
        const std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
        if (!pipe) {
            return output;
        }
        char buffer[4096];
        for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
            output.append(buffer, read);
        }
        return output;
    }
};

}  // namespace TestSupport
