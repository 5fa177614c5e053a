#include "platform/media/CodeReaderLibrary.h"

#include <cstdlib>

#include "platform/core/Error.h"
#include "platform/core/SharedLibrary.h"

namespace Platform {

namespace {

// The module built with the program, unless the environment names another place (an installed app).
std::string ModulePath() {
    const char* path = std::getenv("TESSRIN_CODEREADER_MODULE");
    return path != nullptr && *path != '\0' ? path : TESSRIN_CODEREADER_MODULE;
}

}  // namespace

const CodeReaderLibrary& CodeReaderLibrary::Get() {
    // A failed load throws out of the initialisation, so the next read tries again.
    static const CodeReaderLibrary library(ModulePath());
    return library;
}

CodeReaderLibrary::CodeReaderLibrary(const std::string& path) {
    try {
        const SharedLibrary module(path);
        CodeReaderEntryPoint entry = nullptr;
        module.Resolve(entry, kCodeReaderEntryPoint);
        functions_ = *entry();
    } catch (const Error& error) {
        // Said as the user meets it: scanning is what fails.
        throw Error("the barcode reader module cannot be used: " + error.Message());
    }
}

}  // namespace Platform
