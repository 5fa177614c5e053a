// Decode time per camera frame, side by side on the same pictures: the application's path (the reader
// with the kit's symbologies), the barcode library's own reader with its defaults, and zbarimg (a whole
// process per picture, so it includes start-up). Pictures are made by the library's writer and also
// written as PGM files for zbarimg.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "platform/media/CodeReader.h"
#include "tests/support/CodePicture.h"

namespace {

struct Picture {
    std::string name;
    Platform::VideoFrame frame;
    std::string pgm;
};

std::string WritePgm(const std::string& name, const Platform::VideoFrame& frame) {
    const auto path = std::filesystem::temp_directory_path() / ("tessrin-scanbench-" + name + ".pgm");
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(frame.luma.data()),
              static_cast<std::streamsize>(frame.luma.size()));
    return path.string();
}

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = [] {
        struct PictureRecipe {
            const char* name;
            ZXing::BarcodeFormat format;
            std::string text;
            int width;
            int height;
        };
        const std::vector<PictureRecipe> recipes = {
            {"ean13", ZXing::BarcodeFormat::EAN13, "4006381333931", 300, 100},
            {"code128_gs1", ZXing::BarcodeFormat::Code128,
             "\u00f1"
             "91ABC123\u00f1"
             "10LOT42",
             400, 100},
            {"qr", ZXing::BarcodeFormat::QRCode, "https://portal.example/item/AB12345678", 240, 240},
        };
        std::vector<Picture> made;
        for (const auto& recipe : recipes) {
            auto frame = TestSupport::CodePicture(recipe.format, recipe.text, recipe.width, recipe.height);
            const auto pgm = WritePgm(recipe.name, frame);
            made.push_back({recipe.name, std::move(frame), pgm});
        }
        return made;
    }();
    return pictures;
}

const std::vector<std::string> kKitFormats = {"EAN-13", "EAN-8",  "UPC-A",   "UPC-E", "DataMatrix",
                                              "QRCode", "Code39", "Code128", "ITF"};

void AppPath(benchmark::State& state) {
    const auto& picture = Pictures().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(picture.name);
    for (auto _ : state) {
        auto codes = Platform::CodeReader::Read(picture.frame, kKitFormats);
        if (codes.empty()) {
            state.SkipWithError("not read");
            break;
        }
        benchmark::DoNotOptimize(codes);
    }
}

void LibraryReader(benchmark::State& state) {
    const auto& picture = Pictures().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(picture.name);
    const ZXing::ImageView image(picture.frame.luma.data(), picture.frame.width, picture.frame.height,
                                 ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    for (auto _ : state) {
        auto results = ZXing::ReadBarcodes(image, hints);
        if (results.empty()) {
            state.SkipWithError("not read");
            break;
        }
        benchmark::DoNotOptimize(results);
    }
}

void Zbarimg(benchmark::State& state) {
    const auto& picture = Pictures().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(picture.name);
    if (std::system("command -v zbarimg > /dev/null 2>&1") != 0) {
        state.SkipWithError("zbarimg is not installed");
        return;
    }
    const std::string command = "zbarimg -q --raw '" + picture.pgm + "' > /dev/null 2>&1";
    for (auto _ : state) {
        // zbarimg exits 4 when it finds nothing: still a timed decode attempt.
        benchmark::DoNotOptimize(std::system(command.c_str()));
    }
}

BENCHMARK(AppPath)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibraryReader)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Zbarimg)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* picture : {"0", "1", "2"}) {
        reporter.PrintRatio(std::string("scan_decode_") + picture, std::string("AppPath/") + picture,
                            std::string("LibraryReader/") + picture);
    }
    benchmark::Shutdown();
    return 0;
}
