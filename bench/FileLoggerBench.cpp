// FileLogger::Log appends per second against a bare O_APPEND write of the same entry.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench/Ratio.h"
#include "platform/sim/SimWorld.h"
#include "services/FileLogger.h"

namespace {

using Tessrin::IOS::AppVariant;
using Tessrin::IOS::FileLogger;

const std::string kMessage = "page request handled: https://127.0.0.1:18080/portal/scan?kind=1";

void Log(benchmark::State& state) {
    Platform::Sim::SimWorld world;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileLogger::Log(AppVariant::Portal, kMessage));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Log);

void AppendReference(benchmark::State& state) {
    Platform::Sim::SimWorld world;
    const std::string path = world.GetPaths().LocalApplicationData() + "/reference.log";
    const std::string entry = "12/17/2026 00:00:00 " + kMessage + "\n";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        benchmark::DoNotOptimize(::write(fd, entry.data(), entry.size()));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AppendReference);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("file_logger_append", "Log", "AppendReference");
    benchmark::Shutdown();
    return 0;
}
