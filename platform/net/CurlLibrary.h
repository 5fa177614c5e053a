#pragma once

#include <curl/curl.h>

#include <mutex>

namespace Platform {

// libcurl, loaded on first use rather than with the program. The library and what it brings with
// it (TLS, LDAP, SSH and RTMP libraries and their initialisers) add about 20 ms and 6 MB to every
// start, and nothing before the first page needs them: the first transfer happens on a worker thread,
// and the URLs the launch reads go through Platform::Uri, which parses with GLib.
// Get() loads it once and throws Platform::Error when the library or one of its functions is missing.
// The library stays loaded for the life of the process.
class CurlLibrary {
public:
    static const CurlLibrary& Get();

    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // A transfer handle. The first one runs curl_global_init, which sets up the TLS and other protocol
    // libraries: the URL functions, which HttpClient uses to check a request's origin, do without it.
    // Throws when it fails.
    CURL* EasyInit() const;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
    decltype(&curl_url) Url = nullptr;
    decltype(&curl_url_cleanup) UrlCleanup = nullptr;
    decltype(&curl_url_set) UrlSet = nullptr;
    decltype(&curl_url_get) UrlGet = nullptr;
    decltype(&curl_free) Free = nullptr;

private:
    CurlLibrary();
    void GlobalInit() const;

    decltype(&curl_easy_init) easyInit_ = nullptr;
    decltype(&curl_global_init) globalInit_ = nullptr;
    mutable std::once_flag globalInitOnce_;
};

}  // namespace Platform
