/*
 * Reads a web context's cookies through WebKit's asynchronous cookie manager and delivers them as
 * a task. The call only starts the request; a callback later turns WebKit's answer into Cookie
 * values, or its error into the task's exception. The completion source travels through the
 * callback's user-data pointer, which lets it outlive the function that made it.
 */
#include "platform/desktop/GtkWebsiteDataStore.h"

#include <webkit2/webkit2.h>

#include "platform/core/Error.h"

namespace Platform::Desktop {
namespace {

Cookie FromSoup(SoupCookie* soup) {
    Cookie cookie;
    cookie.name = soup_cookie_get_name(soup);
    cookie.value = soup_cookie_get_value(soup);
    cookie.domain = soup_cookie_get_domain(soup);
    cookie.path = soup_cookie_get_path(soup) != nullptr ? soup_cookie_get_path(soup) : "/";
    cookie.secure = soup_cookie_get_secure(soup) != FALSE;
    cookie.httpOnly = soup_cookie_get_http_only(soup) != FALSE;
    // A session cookie has no expiry date, so expires is then left as Cookie initialises it;
    // otherwise it holds Unix time in seconds.
    if (GDateTime* expires = soup_cookie_get_expires(soup)) {
        cookie.expires = static_cast<double>(g_date_time_to_unix(expires));
    }
    return cookie;
}

}  // namespace

Task<std::vector<Cookie>> GtkWebsiteDataStore::GetAllCookies() {
    using Source = TaskCompletionSource<std::vector<Cookie>>;
    auto source = std::make_unique<Source>();
    auto task = source->GetTask();
    WebKitCookieManager* manager =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context_));
    webkit_cookie_manager_get_all_cookies(
        manager, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            // Takes back the ownership given up by release() below, so both the error return and
            // the normal end free the source.
            const std::unique_ptr<Source> source(static_cast<Source*>(data));
            GError* error = nullptr;
            GList* cookies =
                webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(object), result, &error);
            if (error != nullptr) {
                const std::string message = error->message;
                g_error_free(error);
                source->TrySetException(
                    std::make_exception_ptr(Error("cannot read the cookies: " + message)));
                return;
            }
            std::vector<Cookie> list;
            for (GList* it = cookies; it != nullptr; it = it->next) {
                list.push_back(FromSoup(static_cast<SoupCookie*>(it->data)));
            }
            // The finish call hands over the list and its cookies, so both are freed, but only
            // after the loop has read them.
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            source->TrySetResult(std::move(list));
        },
        source.release());
    return task;
}

}  // namespace Platform::Desktop
