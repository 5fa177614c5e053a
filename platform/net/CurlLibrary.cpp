#include "platform/net/CurlLibrary.h"

#include <string>

#include "platform/core/Error.h"
#include "platform/core/SharedLibrary.h"

namespace Platform {

const CurlLibrary& CurlLibrary::Get() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const CurlLibrary library;
    return library;
}

CurlLibrary::CurlLibrary() {
    // The name libcurl's ABI has carried since 7.16.
    const SharedLibrary library("libcurl.so.4");
    library.Resolve(easyInit_, "curl_easy_init");
    library.Resolve(EasyCleanup, "curl_easy_cleanup");
    library.Resolve(EasySetopt, "curl_easy_setopt");
    library.Resolve(EasyPerform, "curl_easy_perform");
    library.Resolve(EasyGetinfo, "curl_easy_getinfo");
    library.Resolve(EasyStrerror, "curl_easy_strerror");
    library.Resolve(SlistAppend, "curl_slist_append");
    library.Resolve(SlistFreeAll, "curl_slist_free_all");
    library.Resolve(Url, "curl_url");
    library.Resolve(UrlCleanup, "curl_url_cleanup");
    library.Resolve(UrlSet, "curl_url_set");
    library.Resolve(UrlGet, "curl_url_get");
    library.Resolve(Free, "curl_free");
    library.Resolve(globalInit_, "curl_global_init");
    // Only a thread-safe libcurl (7.84 and later) may initialise while other threads parse URLs; an
    // older one initialises here, inside the one-time load, as before.
    decltype(&curl_version_info) versionInfo = nullptr;
    library.Resolve(versionInfo, "curl_version_info");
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
