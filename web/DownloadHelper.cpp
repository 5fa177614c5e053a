#include "web/DownloadHelper.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"
#include "platform/foundation/TextUtil.h"
#include "platform/net/HttpClient.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"
#include "services/RegexPattern.h"

namespace Tessrin::IOS {

namespace fs = std::filesystem;

std::string DownloadHelper::Folder;
std::shared_ptr<DownloadProgressReceiver> DownloadHelper::Progress;
std::string DownloadHelper::SourceUrl;
std::chrono::seconds DownloadHelper::StallLimit{60};

namespace {

constexpr std::string_view kTemporaryPrefix = ".download-";
// mkstemp's six letters and digits.
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::size_t kMaxExtensionBytes = 16;
// Enough of a body's start to tell a web page from a document.
constexpr std::size_t kHeadBytes = 512;

// Temporary files of transfers still running; the folder clean-up leaves them alone.
std::mutex& ActiveMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<std::string>& ActivePaths() {
    static std::set<std::string> paths;
    return paths;
}

std::string SystemMessage(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

fs::path ManifestOf(const fs::path& folder) {
    return folder / DownloadHelper::kManifestName;
}

std::set<std::string> ReadManifest(const fs::path& folder) {
    std::set<std::string> names;
    std::ifstream in(ManifestOf(folder));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            names.insert(line);
        }
    }
    return names;
}

void NoteDownloaded(const fs::path& folder, const std::string& name) {
    std::ofstream out(ManifestOf(folder), std::ios::app);
    out << name << '\n';
    out.flush();
    if (!out) {
        throw Platform::Error(SystemMessage("Could not note the download in", ManifestOf(folder).string()),
                              "IOException");
    }
}

// Moves the finished body to target; replaces a file there only when it is an earlier download.
void MoveIntoPlace(const std::string& from, const std::string& target) {
    const fs::path folder = fs::path(target).parent_path();
    const std::string name = fs::path(target).filename().string();
    if (ReadManifest(folder).contains(name)) {
        if (::rename(from.c_str(), target.c_str()) != 0) {
            throw Platform::Error(SystemMessage("Could not store", target), "IOException");
        }
        return;
    }
    // Atomic: an existing file that is not a download stays as it is. A file system without the
    // no-replace rename gets the same through a hard link.
    int stored = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (stored != 0 && errno == EINVAL) {
        stored = ::link(from.c_str(), target.c_str());
        if (stored == 0) {
            ::unlink(from.c_str());
        }
    }
    if (stored != 0) {
        if (errno == EEXIST) {
            throw Platform::Error("A file that is not a download is already named " + target, "IOException");
        }
        throw Platform::Error(SystemMessage("Could not store", target), "IOException");
    }
    NoteDownloaded(folder, name);
}

// The body of one transfer on its way to the folder: written on the worker, renamed into place on
// the main thread when complete, removed otherwise.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        std::string pattern =
            (fs::path(folder) / (std::string(kTemporaryPrefix) + std::string(kTemporarySuffixLength, 'X')))
                .string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) {
            throw Platform::Error(SystemMessage("Could not create a file in", folder), "IOException");
        }
        path_ = name.data();
        const std::lock_guard lock(ActiveMutex());
        ActivePaths().insert(path_);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            Discard();
        }
        const std::lock_guard lock(ActiveMutex());
        ActivePaths().erase(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Worker thread.
    void Write(std::string_view chunk) {
        if (head_.size() < kHeadBytes) {
            head_.append(chunk.substr(0, kHeadBytes - head_.size()));
        }
        received_ += static_cast<std::int64_t>(chunk.size());
        while (!failed_ && !chunk.empty()) {
            const ssize_t written = ::write(fd_, chunk.data(), chunk.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                writeError_ = SystemMessage("Could not write", path_);
                failed_ = true;
                return;
            }
            chunk.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    bool Failed() const { return failed_; }
    // Any thread, once the transfer has ended without a body to keep.
    void Discard() {
        if (!discarded_.exchange(true)) {
            ::unlink(path_.c_str());
        }
    }
    std::int64_t Received() const { return received_; }
    // The body's first bytes; read once the transfer has ended.
    const std::string& Head() const { return head_; }

    // Main thread, after the transfer: the file at target holds the whole body.
    void CommitTo(const std::string& target) {
        if (failed_) {
            throw Platform::Error(writeError_, "IOException");
        }
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) {
            throw Platform::Error(SystemMessage("Could not write", path_), "IOException");
        }
        MoveIntoPlace(path_, target);
        committed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> failed_ = false;
    std::atomic<std::int64_t> received_ = 0;
    std::string writeError_;
    std::string head_;
    bool committed_ = false;
    std::atomic<bool> discarded_ = false;
};

// A temporary file of this app's transfers, by its name.
bool IsTemporaryName(const std::string& name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporarySuffixLength ||
        !name.starts_with(kTemporaryPrefix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTemporaryPrefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

Platform::Error ErrorOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Platform::Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Platform::Error::From(e);
    } catch (...) {
        return Platform::Error("unknown error");
    }
}

// Characters that would change how a name reads, where a line ends or where it goes: control and
// format characters (bidirectional overrides among them), line and paragraph separators.
const RegexPattern& UnsafeCharacters() {
    static const RegexPattern pattern(R"((*UTF)[\p{Cc}\p{Cf}\p{Zl}\p{Zp}])");
    return pattern;
}

// The text without the characters of UnsafeCharacters; text is valid UTF-8.
std::string WithoutUnsafeCharacters(const std::string& text) {
    std::string kept;
    std::size_t from = 0;
    UnsafeCharacters().ForEachMatch(text, [&](const RegexPattern::Groups& match) {
        const auto at = static_cast<std::size_t>(match[0].data() - text.data());
        kept.append(text, from, at - from);
        from = at + match[0].size();
    });
    kept.append(text, from);
    return kept;
}

// The length of the UTF-8 sequence starting at text[i] and its code point; 0 when it is not valid.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Cuts text to at most `limit` bytes without splitting a character.
std::string CutAtCharacter(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::string TrimDotsAndSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(". ");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(". ");
    return text.substr(first, last - first + 1);
}

// A body that starts as an HTML document does ("<!DOCTYPE html", "<html"), after a byte-order mark
// and white space.
bool StartsLikeHtml(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    const auto start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string lower = Platform::TextUtil::ToLowerAscii(std::string(head.substr(start, 15)));
    return lower.starts_with("<!doctype html") || lower.starts_with("<html");
}

}  // namespace

bool DownloadHelper::IsWebPage(const Platform::HttpResponse& response, std::string_view head) {
    const std::string type = response.Header("Content-Type").value_or("");
    if (type.empty()) {
        return StartsLikeHtml(head);
    }
    const std::string mediaType =
        Platform::TextUtil::ToLowerAscii(Platform::TextUtil::Trim(type.substr(0, type.find(';'))));
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

std::string DownloadHelper::PlainFileName(std::string_view name) {
    std::string plain;
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(name, i, c);
        if (length == 0) {
            plain += '_';
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') {
            plain += '_';
        } else {
            plain.append(name.substr(i, length));
        }
        i += length;
    }
    plain = TrimDotsAndSpaces(WithoutUnsafeCharacters(plain));
    if (plain.size() > kMaxFileNameBytes) {
        const auto dot = plain.rfind('.');
        const std::string extension =
            dot != std::string::npos && plain.size() - dot <= kMaxExtensionBytes ? plain.substr(dot) : "";
        plain = CutAtCharacter(plain.substr(0, plain.size() - extension.size()),
                               kMaxFileNameBytes - extension.size()) +
                extension;
    }
    return plain.empty() ? "download" : plain;
}

std::string DownloadHelper::PathInFolder(const std::string& folder, std::string_view fileName) {
    fs::path base = fs::path(folder).lexically_normal();
    if (!base.has_filename()) {
        base = base.parent_path();
    }
    const std::string plain = PlainFileName(fileName);
    const fs::path path = (base / plain).lexically_normal();
    if (path.parent_path() != base || path.filename() != plain) {
        throw Platform::Error("The file name leaves the download folder: " + std::string(fileName),
                              "UnauthorizedAccessException");
    }
    return path.string();
}

Platform::Task<std::int32_t> DownloadHelper::DownloadAsync(std::string url, std::string fileName,
                                                           std::shared_ptr<DownloadProgressReceiver> progress,
                                                           std::string folder, std::string cookie,
                                                           CookiesForUrl cookiesFor) {
    // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
    const auto transfer = TransferAsync(std::move(url), std::move(fileName), std::move(progress),
                                        std::move(folder), std::move(cookie), std::move(cookiesFor));
    const Outcome outcome = co_await transfer;
    co_return outcome.ByteCount;
}

Platform::Task<DownloadHelper::Outcome> DownloadHelper::TransferAsync(
    std::string url, std::string fileName, std::shared_ptr<DownloadProgressReceiver> progress,
    std::string folder, std::string cookie, CookiesForUrl cookiesFor, std::stop_token stop) {
    if (!progress) {
        throw Platform::Error("Value cannot be null. (Parameter 'progress')", "ArgumentNullException");
    }
    auto transfer = std::make_shared<Transfer>(Transfer{url, fileName, folder, progress, 0, false});
    Folder = folder;
    Progress = progress;
    SourceUrl = url;

    Platform::HttpClient client;
    client.SetRedirectPolicy(Platform::RedirectPolicy::Browser);
    client.SetTimeout(std::chrono::milliseconds(0));
    client.SetStallLimit(StallLimit);

    std::shared_ptr<TemporaryFile> body;
    std::exception_ptr fetchError;
    try {
        const std::string target = PathInFolder(folder, fileName);
        body = std::make_shared<TemporaryFile>(folder);
        Platform::HttpRequest request{.Url = url};
        if (!cookie.empty()) {
            request.Headers.emplace_back("Cookie", cookie);
        }
        request.CookiesForRedirect = std::move(cookiesFor);
        request.BodySink = [body](std::string_view chunk) { body->Write(chunk); };
        auto last = std::make_shared<ProgressChangedArgs>(ProgressChangedArgs{-1, -1});
        request.Progress = [transfer, body, last, stop](std::int64_t received, std::int64_t expected) {
            // The client polls; a report goes out when a count has moved.
            if (received != last->BytesReceived || expected != last->TotalBytesToReceive) {
                *last = {received, expected};
                Platform::MainLoop::Current().Post(
                    [transfer, args = *last] { OnDownloadProgressChanged(*transfer, args); });
            }
            return !body->Failed() && !stop.stop_requested();
        };
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        const auto sending = Platform::RunOnWorkerAsync([client, request = std::move(request), body] {
            try {
                Platform::HttpResponse response = client.Send(request);
                // A sign-in page after the session ended, or an error page sent with 200: not the
                // document.
                if (response.IsSuccess() && IsWebPage(response, body->Head())) {
                    throw Platform::Error("The server answered with a web page instead of the document",
                                          "WebException");
                }
                if (!response.IsSuccess()) {
                    body->Discard();
                }
                return response;
            } catch (...) {
                // Removed here: when the process is ending, nothing after this await runs.
                body->Discard();
                throw;
            }
        });
        const auto response = co_await sending;
        if (!response.IsSuccess() && !body->Failed()) {
            throw Platform::Error(
                "The remote server returned an error: (" + std::to_string(response.StatusCode) + ")",
                "WebException");
        }
    } catch (...) {
        // A write failure is the completion handler's to report; the fetch itself went through.
        if (!body || !body->Failed()) {
            fetchError = std::current_exception();
        }
    }
    // Stopped on purpose: nothing failed, so nothing is reported.
    if (fetchError && ErrorOf(fetchError).TypeName() == "OperationCanceledException") {
        co_return Outcome{0, false, true};
    }
    const std::string target = fetchError ? std::string() : PathInFolder(folder, fileName);
    OnDataCompleted(
        *transfer, fetchError, [&body] { return body->Received(); },
        [&body, &target] { body->CommitTo(target); });
    if (fetchError) {
        LogFetchFailure(*transfer, fetchError);
    }
    co_return Outcome{transfer->ByteCount, transfer->Stored, false};
}

void DownloadHelper::OnDataCompleted(Transfer& transfer, const std::exception_ptr& fetchError,
                                     const std::function<std::int64_t()>& length,
                                     const std::function<void()>& store) {
    try {
        if (fetchError) {
            std::rethrow_exception(fetchError);
        }
        const std::string path = PathInFolder(transfer.Folder, transfer.FileName);
        // Counted before the file is stored, so a failed write still reports the body's length.
        transfer.ByteCount = DownloadProgress::Narrow(length());
        store();
        transfer.Stored = true;
        auto& analytics = AnalyticsManager::Instance();
        analytics.LogEvent(Texts::DownloadEventName, Texts::DownloadFileNamePrefix + transfer.FileName);
        analytics.LogEvent(Texts::DownloadEventName, Texts::DownloadPathPrefix + path);
        analytics.LogEvent(Texts::DownloadEventName,
                           Texts::DownloadSizePrefix + std::to_string(transfer.ByteCount));
    } catch (...) {
        AnalyticsManager::Instance().LogError(MessageOf(std::current_exception()) +
                                              Texts::DownloadHandlerErrorSeparator + transfer.FileName);
    }
}

void DownloadHelper::LogFetchFailure(const Transfer& transfer, const std::exception_ptr& error) {
    AnalyticsManager::Instance().LogError(MessageOf(error) + Texts::DownloadErrorSeparator +
                                          transfer.FileName);
    try {
        FileLogger::Log(AppVariant::Portal, Texts::DownloadLogPrefix + transfer.FileName +
                                                Texts::DownloadLogInfix + transfer.Folder);
        FileLogger::LogException(AppVariant::Portal, ErrorOf(error));
    } catch (...) {
        // A log file that cannot be written has no one to report to.
    }
}

void DownloadHelper::OnDownloadProgressChanged(const Transfer& sender, const ProgressChangedArgs& args) {
    if (!sender.Progress) {
        return;
    }
    sender.Progress->Report(DownloadProgress(sender.Url, DownloadProgress::Narrow(args.BytesReceived),
                                             DownloadProgress::Narrow(args.TotalBytesToReceive)));
}

void DownloadHelper::ClearFolder(const std::string& folder) {
    Folder = folder;
    if (!fs::is_directory(folder)) {
        throw Platform::Error("Could not find a part of the path '" + folder + "'",
                              "DirectoryNotFoundException");
    }
    std::set<std::string> active;
    {
        const std::lock_guard lock(ActiveMutex());
        active = ActivePaths();
    }
    std::set<std::string> names = DownloadedNames(folder);
    // Those of an app that ended during a transfer: nothing else removes them.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (const std::string name = entry.path().filename().string(); IsTemporaryName(name)) {
            names.insert(name);
        }
    }
    for (const auto& name : names) {
        const fs::path file = fs::path(folder) / name;
        if (active.contains(file.string()) || (fs::is_directory(file) && !fs::is_symlink(file))) {
            continue;
        }
        fs::remove(file);
    }
    fs::remove(ManifestOf(folder));
}

std::set<std::string> DownloadHelper::DownloadedNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& name : ReadManifest(folder)) {
        // Only plain names directly in the folder, whatever the file says.
        if (PlainFileName(name) == name) {
            names.insert(name);
        }
    }
    return names;
}

void DownloadHelper::AppendToFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) {
        throw Platform::Error("Could not open " + path, "IOException");
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw Platform::Error("Could not write " + path, "IOException");
    }
}

void DownloadHelper::WriteToFile(const std::string& path, std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // Truncates, so a shorter body never keeps the tail of an older, longer file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw Platform::Error("Could not open " + path, "IOException");
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        throw Platform::Error("Could not write " + path, "IOException");
    }
}

}  // namespace Tessrin::IOS
