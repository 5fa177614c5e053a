#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/core/Task.h"
#include "platform/net/HttpClient.h"
#include "web/DownloadProgressReceiver.h"

namespace Tessrin::IOS {

// Fetches a portal document into a folder with the caller's cookie header and reports its progress.
// The statics name the latest transfer; each transfer itself keeps its own URL, name, folder and
// receiver, so a later call cannot redirect what an earlier one writes or reports.
class DownloadHelper {
public:
    DownloadHelper() = delete;

    // What a transfer's progress event carries (the client's 64-bit counts; 0 total when unknown).
    struct ProgressChangedArgs {
        std::int64_t BytesReceived = 0;
        std::int64_t TotalBytesToReceive = 0;
    };

    // One call's own values, fixed when it starts.
    struct Transfer {
        std::string Url;
        std::string FileName;
        std::string Folder;
        std::shared_ptr<DownloadProgressReceiver> Progress;
        std::int32_t ByteCount = 0;
        bool Stored = false;
    };

    // How a transfer ended, as its caller decides what to tell the user.
    struct Outcome {
        // What DownloadAsync gives: the body's length, 0 when the fetch failed.
        std::int32_t ByteCount = 0;
        // The whole body is in the folder under the file name.
        bool Stored = false;
        // Stopped by the caller's token or because the process is ending.
        bool Cancelled = false;
    };

    static std::string Folder;
    static std::shared_ptr<DownloadProgressReceiver> Progress;
    static std::string SourceUrl;

    // A transfer ends when nothing has arrived for this long; there is no limit on the whole transfer,
    // so a large document on a slow link still comes through.
    static std::chrono::seconds StallLimit;

    // The Cookie header of a redirect hop, for that hop's URL.
    using CookiesForUrl = std::function<std::string(const std::string& url)>;

    // The length of the received body, 0 when the transfer failed (an answer that is a web page, not a
    // document, fails too). A null receiver fails the task
    // before anything is fetched. The body streams into a temporary file in the folder that is
    // renamed into place once complete, so a failed transfer leaves no file. Redirects are followed as
    // a browser follows them; each hop after the first carries cookiesFor(its URL), or without
    // cookiesFor none of the cookie text once the chain has left the first URL's origin. A file of the
    // same name is replaced only when it is an earlier download.
    static Platform::Task<std::int32_t> DownloadAsync(std::string url, std::string fileName,
                                                      std::shared_ptr<DownloadProgressReceiver> progress,
                                                      std::string folder, std::string cookie,
                                                      CookiesForUrl cookiesFor = {});
    // DownloadAsync with its whole outcome. A stop requested on the token cancels the transfer; its
    // temporary file goes as soon as the transfer has ended without a stored body.
    static Platform::Task<Outcome> TransferAsync(std::string url, std::string fileName,
                                                 std::shared_ptr<DownloadProgressReceiver> progress,
                                                 std::string folder, std::string cookie,
                                                 CookiesForUrl cookiesFor = {}, std::stop_token stop = {});
    static void OnDownloadProgressChanged(const Transfer& sender, const ProgressChangedArgs& args);

    // Deletes the documents this app downloaded into the folder (plain names only, whatever the list
    // says) and the temporary files its transfers left behind (an app that was killed). Every other
    // file (the app's own files, anything put there by someone else), subfolders and the temporary
    // file of a transfer still running stay. A missing folder throws.
    static void ClearFolder(const std::string& folder);
    // The names of the documents downloaded into the folder since its last clean-up.
    static std::set<std::string> DownloadedNames(const std::string& folder);
    static void AppendToFile(const std::string& path, std::string_view bytes);
    // Nothing for no bytes; otherwise the file holds exactly the bytes afterwards.
    static void WriteToFile(const std::string& path, std::string_view bytes);

    // A name taken from a URL, a query value or a header as a plain file name: no separators, no
    // leading dots (so no "." or ".."), no control, format (bidirectional overrides among them), line
    // or paragraph separator characters, at most
    // kMaxFileNameBytes bytes with its extension kept; "download" when nothing is left.
    static std::string PlainFileName(std::string_view name);
    // An answer that is a web page rather than a document: its type says HTML, or, without a type, its
    // body (head: its first bytes) starts as an HTML document does.
    static bool IsWebPage(const Platform::HttpResponse& response, std::string_view head);
    // The folder joined with the plain form of the name; throws when the result is not directly inside
    // the folder.
    static std::string PathInFolder(const std::string& folder, std::string_view fileName);

    static constexpr std::size_t kMaxFileNameBytes = 180;
    // The folder's list of the documents stored in it, one name a line. A plain file name never
    // starts with a dot, so no download can be named like it.
    static constexpr const char* kManifestName = ".downloaded";

private:
    static void OnDataCompleted(Transfer& transfer, const std::exception_ptr& fetchError,
                                const std::function<std::int64_t()>& length,
                                const std::function<void()>& store);
    static void LogFetchFailure(const Transfer& transfer, const std::exception_ptr& error);
};

}  // namespace Tessrin::IOS
