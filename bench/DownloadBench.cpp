// A 200 MB document from a loopback HTTPS server: DownloadHelper against the curl program on the same
// file, side by side. Counters: bytes per second of each, the ratio, and the app transfer's peak
// resident memory above its start (the body streams to disk, so it stays flat).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/sim/SimWorld.h"
#include "tests/integration/TestCertificates.h"
#include "web/DownloadHelper.h"

namespace {

using Tessrin::IOS::DownloadHelper;
using Tessrin::IOS::DownloadProgressReceiver;

constexpr std::size_t kDocumentBytes = 200u * 1024 * 1024;
constexpr std::size_t kChunk = 256 * 1024;

// The largest resident size since the last reset, in bytes.
long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6)) * 1024;
        }
    }
    return 0;
}
long ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6)) * 1024;
        }
    }
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class DocumentServer {
public:
    explicit DocumentServer(const Tessrin::IOS::Testing::TestCertificates& certificates)
        : server_(certificates.LoopbackCertificate().c_str(), certificates.LoopbackKey().c_str()) {
        const std::string pattern = [] {
            std::string chunk(kChunk, '\0');
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                chunk[i] = static_cast<char>(i * 131 % 251);
            }
            return chunk;
        }();
        server_.Get("/large.pdf", [pattern](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                kDocumentBytes, "application/pdf",
                [pattern](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    const std::size_t n = std::min(length, kChunk - offset % kChunk);
                    return sink.write(pattern.data() + offset % kChunk, n);
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~DocumentServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/large.pdf"; }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

void DownloadVersusCurl(benchmark::State& state) {
    const Tessrin::IOS::Testing::TestCertificates certificates;
    const DocumentServer server(certificates);
    Platform::Sim::SimWorld world;
    Platform::HttpClient::SetDefaultCaFile(certificates.CaFile());
    const std::string folder = world.GetPaths().LocalApplicationData();
    std::filesystem::create_directories(folder);
    double appSeconds = 0;
    double curlSeconds = 0;
    long peakAbove = 0;
    for (auto _ : state) {
        const long start = ResidentBytes();
        ResetPeak();
        const auto begin = std::chrono::steady_clock::now();
        const auto task = DownloadHelper::DownloadAsync(
            server.Url(), "large.pdf", std::make_shared<DownloadProgressReceiver>(), folder, "");
        while (!task.IsCompleted()) {
            world.RunUntilIdle();
        }
        appSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        peakAbove = std::max(peakAbove, PeakResidentBytes() - start);
        if (task.Result() != static_cast<std::int32_t>(kDocumentBytes)) {
            state.SkipWithError("the app transfer did not complete");
            return;
        }

        const std::string target = folder + "/curl.pdf";
        const std::string command =
            "curl -s --cacert '" + certificates.CaFile() + "' -o '" + target + "' '" + server.Url() + "'";
        const auto curlBegin = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        curlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - curlBegin).count();
        std::filesystem::remove(target);
    }
    const double bytes = static_cast<double>(kDocumentBytes) * static_cast<double>(state.iterations());
    state.counters["app_MBps"] = bytes / appSeconds / 1e6;
    state.counters["curl_MBps"] = bytes / curlSeconds / 1e6;
    state.counters["throughput_ratio"] = curlSeconds / appSeconds;
    state.counters["peak_MB_above_start"] = static_cast<double>(peakAbove) / 1e6;
}
BENCHMARK(DownloadVersusCurl)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
