#include "platform/core/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/core/Error.h"

namespace Platform {

SharedLibrary::SharedLibrary(std::string name) : name_(std::move(name)) {
    handle_ = ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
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
