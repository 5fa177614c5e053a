#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/core/Error.h"

namespace Platform {
namespace {

// The name libcurl's ABI has carried since 7.16.
constexpr const char* kLibraryName = "libcurl.so.4";

template <typename Function>
Function Resolve(void* library, const char* name) {
    void* const symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        throw Error(std::string("libcurl has no ") + name);
    }
    return reinterpret_cast<Function>(symbol);
}

void* Open() {
    void* const library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* const reason = ::dlerror();
        throw Error(std::string("cannot load ") + kLibraryName + ": " +
                    (reason != nullptr ? reason : "unknown"));
    }
    return library;
}

}  // namespace

const CurlLibrary& CurlLibrary::Get() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const CurlLibrary library;
    return library;
}

CurlLibrary::CurlLibrary() {
    void* const library = Open();
    EasyInit = Resolve<decltype(EasyInit)>(library, "curl_easy_init");
    EasyCleanup = Resolve<decltype(EasyCleanup)>(library, "curl_easy_cleanup");
    EasySetopt = Resolve<decltype(EasySetopt)>(library, "curl_easy_setopt");
    EasyPerform = Resolve<decltype(EasyPerform)>(library, "curl_easy_perform");
    EasyGetinfo = Resolve<decltype(EasyGetinfo)>(library, "curl_easy_getinfo");
    EasyStrerror = Resolve<decltype(EasyStrerror)>(library, "curl_easy_strerror");
    SlistAppend = Resolve<decltype(SlistAppend)>(library, "curl_slist_append");
    SlistFreeAll = Resolve<decltype(SlistFreeAll)>(library, "curl_slist_free_all");
    Url = Resolve<decltype(Url)>(library, "curl_url");
    UrlCleanup = Resolve<decltype(UrlCleanup)>(library, "curl_url_cleanup");
    UrlSet = Resolve<decltype(UrlSet)>(library, "curl_url_set");
    UrlGet = Resolve<decltype(UrlGet)>(library, "curl_url_get");
    Free = Resolve<decltype(Free)>(library, "curl_free");
    // Not thread-safe in libcurl, hence here, inside the one-time initialisation.
    const auto globalInit = Resolve<decltype(&curl_global_init)>(library, "curl_global_init");
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw Error("libcurl cannot initialise");
    }
}

}  // namespace Platform
