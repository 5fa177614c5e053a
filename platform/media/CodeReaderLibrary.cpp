#include "platform/media/CodeReaderLibrary.h"

#include <dlfcn.h>

#include <memory>

#include "platform/core/Error.h"

namespace Platform {
namespace {

struct Closer {
    void operator()(void* library) const { ::dlclose(library); }
};
using Handle = std::unique_ptr<void, Closer>;

Handle Open(const std::string& path) {
    Handle library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (library == nullptr) {
        const char* const reason = ::dlerror();
        throw Error("cannot load the barcode reader module " + path + ": " +
                    (reason != nullptr ? reason : "unknown"));
    }
    return library;
}

const CodeReaderFunctions& Table(void* library, const std::string& path) {
    void* const symbol = ::dlsym(library, kCodeReaderEntryPoint);
    if (symbol == nullptr) {
        throw Error("the barcode reader module " + path + " has no " + kCodeReaderEntryPoint);
    }
    return *reinterpret_cast<CodeReaderEntryPoint>(symbol)();
}

}  // namespace

const CodeReaderLibrary& CodeReaderLibrary::Get() {
    // A failed load throws out of the initialisation, so the next read tries again.
    static const CodeReaderLibrary library(TESSRIN_CODEREADER_MODULE);
    return library;
}

CodeReaderLibrary::CodeReaderLibrary(const std::string& path) {
    Handle library = Open(path);
    functions_ = Table(library.get(), path);
    // Loaded for good: the functions are used until the process ends.
    library.release();
}

}  // namespace Platform
