// A large document from a loopback HTTPS server: DownloadHelper on the desktop backend (its GLib main
// loop and worker pool, as in the app) against the curl program run directly, in pairs whose order
// alternates. Each file's SHA-256 must equal the document's; the app's peak resident memory above its
// state before the first transfer covers them all (the body streams to disk, so it stays flat
// whatever the size). The
// server runs in a process of its own, so neither its time nor its memory counts on either side.
//   bench_DownloadBench [MEGABYTES [PAIRS]]   (default 200 MB, 5 pairs)
#include <httplib.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/VirtualDisplay.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/net/HttpClient.h"
#include "tests/integration/TestCertificates.h"
#include "web/DownloadHelper.h"
#include "web/DownloadProgressReceiver.h"

// Handed to posix_spawnp so that curl runs with the bench's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Tessrin::IOS::DownloadHelper;
using Tessrin::IOS::DownloadProgressReceiver;

// The document is this one chunk repeated. The server and the expected hash both build on it, so
// neither needs the whole document in memory.
constexpr std::size_t kChunk = 256 * 1024;

std::string Pattern() {
    std::string chunk(kChunk, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // The values repeat every 251 bytes (0, 131, 11, ...), a period that shares no factor with
        // power-of-two block sizes. A block shifted by 4096 bytes within the chunk therefore holds
        // other bytes and changes the hash.
        chunk[i] = static_cast<char>(i * 131 % 251);
    }
    return chunk;
}

std::string Hex(const unsigned char* bytes, unsigned size) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// SHA-256 of whatever a reader hands out, block by block.
template <typename Reader>
std::string Sha256(Reader&& read) {
    // The context is released by the pointer's deleter, on an exception from the reader too.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::string block;
    // The reader fills the block and returns true while it has data. A block that comes with false
    // is not hashed, so a short last block has to be returned with true.
    while (read(block)) {
        EVP_DigestUpdate(context.get(), block.data(), block.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    return Hex(digest, size);
}

std::string DocumentSha256(std::size_t bytes) {
    const std::string pattern = Pattern();
    std::size_t left = bytes;
    return Sha256([&](std::string& block) {
        // At the end `left` is 0, the block comes out empty and the reading stops. The default 200
        // MB take 800 rounds of the pattern.
        block = pattern.substr(0, std::min(left, pattern.size()));
        left -= block.size();
        return !block.empty();
    });
}

std::string FileSha256(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Sha256([&](std::string& block) {
        block.resize(1 << 20);
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually falls short and sets the stream's fail state, but gcount still
        // tells how many bytes arrived. The next read gets none and ends the loop. A file that
        // cannot be opened hashes like an empty one, which then differs from the expected hash.
        block.resize(static_cast<std::size_t>(in.gcount()));
        return !block.empty();
    });
}

// The field is passed with its colon, as in "VmRSS:", and the number after it is in kB; atol skips
// the blanks between. A field that is not found gives 0.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::atol(line.c_str() + std::string_view(field).size());
        }
    }
    return 0;
}

// The document server in a child process, forked before any thread starts.
class ServerProcess {
public:
    ServerProcess(const Tessrin::IOS::Testing::TestCertificates& certificates, std::size_t bytes) {
        int ready[2];
        if (::pipe(ready) != 0) {
            // Without a pipe nothing is forked: pid_ stays -1 and port_ stays 0, so Started() is
            // false and the destructor has nothing to end.
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // Serve does not return, so the child does not run on into main's benchmark or its
            // destructors.
            Serve(certificates, bytes, ready[1]);
        }
        ::close(ready[1]);
        // Blocks until the child reports its port. The parent has closed its own write end first,
        // so a child that dies early, or a fork that failed, ends the read with no bytes instead
        // of leaving it waiting.
        if (::read(ready[0], &port_, sizeof port_) != sizeof port_) {
            port_ = 0;
        }
        ::close(ready[0]);
    }
    ~ServerProcess() {
        // The test matters because kill with -1 would signal every process this user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would end and reap the same child a second time.
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return port_ > 0; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/large.pdf"; }

private:
    [[noreturn]] static void Serve(const Tessrin::IOS::Testing::TestCertificates& certificates,
                                   std::size_t bytes, int ready) {
        httplib::SSLServer server(certificates.LoopbackCertificate().c_str(),
                                  certificates.LoopbackKey().c_str());
        const std::string pattern = Pattern();
        server.Get("/large.pdf", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                bytes, "application/pdf",
                [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Sends at most up to the end of the pattern chunk; the library asks again
                    // from the new offset until the full length is out. At offset 300000 the
                    // position in the chunk is 37856, so up to 224288 bytes go out.
                    const std::size_t n = std::min(length, kChunk - offset % kChunk);
                    return sink.write(pattern.data() + offset % kChunk, n);
                });
        });
        // The port is bound before it is reported, so the parent learns a number the server
        // already holds. A failed bind reports a negative number, which Started() rejects.
        const int port = server.bind_to_any_port("127.0.0.1");
        if (::write(ready, &port, sizeof port) != sizeof port) {
            ::_exit(1);
        }
        ::close(ready);
        // Serves until the parent's SIGTERM ends the process.
        server.listen_after_bind();
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

// With `ok` false the time and the hash are not used for the figures; the hash still goes into the
// error message.
struct Transfer {
    double seconds = 0;
    std::string sha256;
    bool ok = false;
};

Transfer RunApp(Platform::Desktop::DesktopBackend& backend, const std::string& url, const std::string& folder,
                std::size_t bytes) {
    Transfer transfer;
    const auto begin = Clock::now();
    const auto task = DownloadHelper::DownloadAsync(url, "app.pdf",
                                                    std::make_shared<DownloadProgressReceiver>(), folder, "");
    // Runs the backend's loop on this thread until the task has completed, for at most ten
    // minutes.
    const bool completed = backend.RunUntil([&] { return task.IsCompleted(); }, std::chrono::minutes(10));
    // The clock stops before the file is hashed and removed, so neither counts as transfer time.
    transfer.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const std::string path = folder + "/app.pdf";
    // `completed` is tested first, so the result is read from a finished task. It has to equal the
    // document's size in bytes.
    transfer.ok = completed && task.Result() == static_cast<std::int32_t>(bytes);
    transfer.sha256 = FileSha256(path);
    fs::remove(path);
    return transfer;
}

Transfer RunCurl(const std::string& url, const std::string& caFile, const std::string& folder) {
    Transfer transfer;
    const std::string target = folder + "/curl.pdf";
    // --fail turns an HTTP error status into a failing exit code, and --cacert makes curl verify
    // the server against the test certificates' authority.
    std::vector<std::string> arguments{"curl", "--silent", "--show-error", "--fail", "--cacert",
                                       caFile, "--output", target,         url};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        // These pointers lead into the strings of `arguments`, which must stay unchanged until the
        // spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const auto begin = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
        return transfer;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Includes starting and ending the curl process, as the clock began before the spawn.
    transfer.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    transfer.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    transfer.sha256 = FileSha256(target);
    fs::remove(target);
    return transfer;
}

// Takes a copy because it sorts, and needs at least one value. An even count averages the middle
// two: 1.0, 1.1, 1.3 and 1.4 give 1.2.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Bench::VirtualDisplay::RerunUnderXvfbIfNoDisplay(argc, argv);
    // atoi gives 0 for text that is no number, which is raised to 1 here and for the pairs. At
    // least one counted pair keeps the medians and the minimum and maximum below from working on
    // empty lists.
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[1]))) : 200;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::size_t bytes = megabytes * 1024 * 1024;

    const Tessrin::IOS::Testing::TestCertificates certificates;
    const ServerProcess server(certificates, bytes);
    if (!server.Started()) {
        std::fprintf(stderr, "DownloadBench: the document server did not start\n");
        return 1;
    }
    const std::string expected = DocumentSha256(bytes);

    std::string root = (fs::temp_directory_path() / "tessrin-download-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `root` holds the real folder name from here on.
    if (::mkdtemp(root.data()) == nullptr) {
        return 1;
    }
    Platform::Desktop::DesktopOptions options;
    options.dataFolder = root + "/data";
    options.webDataFolder = root + "/web";
    options.preferencesFolder = root + "/preferences";
    options.showWindow = false;
    auto backend = std::make_unique<Platform::Desktop::DesktopBackend>(options);
    // Set before the first transfer, so that the app verifies the server against the same
    // authority file as curl.
    Platform::HttpClient::SetDefaultCaFile(certificates.CaFile());
    const std::string folder = backend->GetPaths().LocalApplicationData();
    fs::create_directories(folder);

    std::vector<double> ratios;
    std::vector<double> appSeconds;
    std::vector<double> curlSeconds;
    bool checked = true;
    // The app's peak from here on, over every transfer: what the downloads add to the process.
    const long startKb = StatusKb("VmRSS:");
    // Writing 5 resets the kernel's high-water mark to the present resident size, so earlier
    // peaks, such as those of the start-up, do not count. The temporary stream is flushed and
    // closed at the end of the statement.
    std::ofstream("/proc/self/clear_refs") << "5";
    // A first pair, not counted, warms the page cache and the connection set-up of both.
    for (int pair = -1; pair < pairs && checked; ++pair) {
        Transfer app;
        Transfer curl;
        // In C++ -1 % 2 is -1, so the warm-up pair runs curl first, pair 0 the app first, pair 1
        // curl first, and so on.
        if (pair % 2 == 0) {
            app = RunApp(*backend, server.Url(), folder, bytes);
            curl = RunCurl(server.Url(), certificates.CaFile(), folder);
        } else {
            curl = RunCurl(server.Url(), certificates.CaFile(), folder);
            app = RunApp(*backend, server.Url(), folder, bytes);
        }
        // One failed or differing transfer ends the loop, and no figures are reported from the
        // pairs before it.
        checked = app.ok && curl.ok && app.sha256 == expected && curl.sha256 == expected;
        if (!checked) {
            std::fprintf(stderr, "DownloadBench: app %s sha256 %s, curl %s sha256 %s, expected %s\n",
                         app.ok ? "completed" : "failed", app.sha256.c_str(),
                         curl.ok ? "completed" : "failed", curl.sha256.c_str(), expected.c_str());
        } else if (pair >= 0) {
            appSeconds.push_back(app.seconds);
            curlSeconds.push_back(curl.seconds);
            ratios.push_back(app.seconds / curl.seconds);
        }
    }
    // Read while the backend still exists. The hashing of the downloaded files runs in this
    // process too, so its 1 MiB block is part of the peak.
    const double appPeakAboveStart = static_cast<double>(StatusKb("VmHWM:") - startKb) / 1024.0;
    // The backend goes before the folders it was given are deleted.
    backend.reset();
    std::error_code ignored;
    // This overload reports an error instead of throwing, so a failed clean-up does not change the
    // outcome.
    fs::remove_all(root, ignored);
    if (!checked) {
        std::printf("RATIO download_desktop n/a curl-program (results differ)\n");
        return 1;
    }
    // Speeds use megabytes of 10^6 bytes, while the size argument counts 2^20: 200 becomes about
    // 209.7 here.
    const double mb = static_cast<double>(bytes) / 1e6;
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    // Throughput is the inverse of the time ratio, so a ratio of 1.25 prints as 0.80 of curl's.
    // The count of transfers includes the warm-up, which the memory peak covers as well.
    std::printf(
        "download_desktop %zu MB over loopback HTTPS, median of %d pairs: app %.0f MB/s, curl %.0f MB/s; "
        "time ratio %.3f (pairs %.3f-%.3f), throughput %.2f of curl's; app peak %.1f MB above its start "
        "(over all %d transfers); SHA-256 of both files equal to the document's\n",
        megabytes, pairs, mb / Median(appSeconds), mb / Median(curlSeconds), Median(ratios), *low, *high,
        1 / Median(ratios), appPeakAboveStart, pairs + 1);
    std::printf("RATIO download_desktop %.3f curl-program peak-above-start=%.1fMB\n", Median(ratios),
                appPeakAboveStart);
    return 0;
}
