#include "platform/core/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/core/Error.h"

namespace Platform {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The library's own dependencies are searched before the program's: a desktop program has a hundred
// and seventy libraries in its global scope, and searching them first for each of the relocations of
// libcurl and its dependencies cost five times the load itself. The sanitizers' runtimes refuse it.
constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL | (kSanitized ? 0 : RTLD_DEEPBIND);

}  // namespace

SharedLibrary::SharedLibrary(std::string name) : name_(std::move(name)) {
    handle_ = ::dlopen(name_.c_str(), kLoadFlags);
    if (handle_ == nullptr) {
        const char* const reason = ::dlerror();
        throw Error("cannot load " + name_ + ": " + (reason != nullptr ? reason : "unknown"));
    }
}

void* SharedLibrary::Symbol(const char* symbol) const {
    void* const address = ::dlsym(handle_, symbol);
    if (address == nullptr) {
        throw Error(name_ + " has no " + symbol);
    }
    return address;
}

}  // namespace Platform
