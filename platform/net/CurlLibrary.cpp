#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/core/Error.h"

namespace Platform {
namespace {

// The name libcurl's ABI has carried since 7.16.
constexpr const char* kLibraryName = "libcurl.so.4";

void* Symbol(void* library, const char* name) {
    void* const symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        throw Error(std::string("libcurl has no ") + name);
    }
    return symbol;
}

template <typename Function>
void Resolve(Function& function, void* library, const char* name) {
    function = reinterpret_cast<Function>(Symbol(library, name));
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
    Resolve(easyInit_, library, "curl_easy_init");
    Resolve(EasyCleanup, library, "curl_easy_cleanup");
    Resolve(EasySetopt, library, "curl_easy_setopt");
    Resolve(EasyPerform, library, "curl_easy_perform");
    Resolve(EasyGetinfo, library, "curl_easy_getinfo");
    Resolve(EasyStrerror, library, "curl_easy_strerror");
    Resolve(SlistAppend, library, "curl_slist_append");
    Resolve(SlistFreeAll, library, "curl_slist_free_all");
    Resolve(Url, library, "curl_url");
    Resolve(UrlCleanup, library, "curl_url_cleanup");
    Resolve(UrlSet, library, "curl_url_set");
    Resolve(UrlGet, library, "curl_url_get");
    Resolve(Free, library, "curl_free");
    Resolve(globalInit_, library, "curl_global_init");
    // Only a thread-safe libcurl (7.84 and later) may initialise while other threads parse URLs; an
    // older one initialises here, inside the one-time load, as before.
    decltype(&curl_version_info) versionInfo = nullptr;
    Resolve(versionInfo, library, "curl_version_info");
    if ((versionInfo(CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE) == 0) {
        GlobalInit();
    }
}

CURL* CurlLibrary::EasyInit() const {
    GlobalInit();
    return easyInit_();
}

// Once per process; a failure throws out of call_once, so the next call tries again.
void CurlLibrary::GlobalInit() const {
    std::call_once(globalInitOnce_, [this] {
        if (globalInit_(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw Error("libcurl cannot initialise");
        }
    });
}

}  // namespace Platform
