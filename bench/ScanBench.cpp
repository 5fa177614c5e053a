// Reads, misreads and decode time per frame of each scanning path against zxing-cpp and zbar used as
// libraries with the same formats, on clean and camera-like scenes (tests/support/CameraScenes.h) at
// 640x480, 1280x720 and 1920x1080. Each scene is shown as two frames, as a camera shows a label for a
// while: a path counts a read only for a text it hands over (confirmed), a library for the expected
// text in either frame; any other text is a misread. Rounds are paired and interleaved: every frame
// goes to every reader in turn, the order turning from frame to frame, so load on the machine falls on
// all of them alike.
//
// zxing-cpp is asked through its single-code call: with the camera path's settings (several symbols)
// its 1.4.0 build aborts on such frames, which is why the app reads linear codes one at a time.
// zbar's C++ classes first: zxing-cpp defines macros named like some of them.
#include <zbar.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/CodeReader.h"
#include "platform/media/ConfirmingCodeReader.h"
#include "tests/support/CameraScenes.h"

namespace {

using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::string>;

constexpr int kRounds = 3;
// Every third scene of the set keeps a round of the largest frames near a minute.
constexpr std::size_t kSceneStep = 3;

const std::vector<std::string> kKitFormats = {"EAN-13", "EAN-8",  "UPC-A",   "UPC-E", "DataMatrix",
                                              "QRCode", "Code39", "Code128", "ITF"};

struct Scene {
    std::string expected;
    Platform::VideoFrame frames[2];
};

// One reader under test: it sees a scene's frames in order and says which texts it would hand over.
struct Reader {
    std::string name;
    // Called once per scene before its frames.
    std::function<void()> begin;
    std::function<Texts(const Platform::VideoFrame&)> read;
    double seconds = 0;
    long frames = 0;
    int reads = 0;
    int misreads = 0;
};

Texts ZxingLibrary(const Platform::VideoFrame& frame, const std::vector<std::string>& formats) {
    ZXing::DecodeHints hints;
    ZXing::BarcodeFormats wanted;
    for (const auto& name : formats) {
        wanted |= ZXing::BarcodeFormatFromString(name);
    }
    hints.setFormats(wanted);
    hints.setTryHarder(true);
    const auto result = ZXing::ReadBarcode(
        ZXing::ImageView(frame.luma.data(), frame.width, frame.height, ZXing::ImageFormat::Lum), hints);
    return result.isValid() ? Texts{result.text()} : Texts{};
}

Texts ZbarLibrary(const Platform::VideoFrame& frame, const std::vector<std::string>& formats) {
    const std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    for (const auto& format : formats) {
        if (const int type = Platform::CodeReader::ZbarSymbolType(format); type != zbar::ZBAR_NONE) {
            zbar::zbar_image_scanner_set_config(scanner.get(), static_cast<zbar::zbar_symbol_type_t>(type),
                                                zbar::ZBAR_CFG_ENABLE, 1);
        }
    }
    const std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> image(zbar::zbar_image_create(),
                                                                                   zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(frame.width),
                              static_cast<unsigned>(frame.height));
    zbar::zbar_image_set_data(image.get(), frame.luma.data(), frame.luma.size(), nullptr);
    Texts texts;
    zbar::zbar_scan_image(scanner.get(), image.get());
    for (auto symbol = zbar::zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar::zbar_symbol_next(symbol)) {
        texts.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
    }
    return texts;
}

Reader AppPath(const std::string& name, std::vector<std::string> formats, int maxCodes) {
    auto confirming = std::make_shared<std::unique_ptr<Platform::ConfirmingCodeReader>>();
    Reader reader;
    reader.name = name;
    reader.begin = [confirming, formats, maxCodes] {
        *confirming = std::make_unique<Platform::ConfirmingCodeReader>(formats, maxCodes);
    };
    reader.read = [confirming](const Platform::VideoFrame& frame) {
        Texts texts;
        for (const auto& code : (*confirming)->Read(frame)) {
            texts.push_back(code.text);
        }
        return texts;
    };
    return reader;
}

Reader Library(const std::string& name, std::function<Texts(const Platform::VideoFrame&)> read) {
    Reader reader;
    reader.name = name;
    reader.begin = [] {};
    reader.read = std::move(read);
    return reader;
}

std::vector<Scene> MakeScenes(int width, int height, bool clean) {
    std::vector<Scene> scenes;
    const auto all = TestSupport::CameraScenes(width, height);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool isClean = all[i].look.noise == 0;
        if (isClean != clean || (!clean && i % kSceneStep != 0)) {
            continue;
        }
        auto next = all[i].look;
        next.seed += 1000;
        scenes.push_back({all[i].expected,
                          {TestSupport::CameraFrame({all[i].label}, all[i].look),
                           TestSupport::CameraFrame({all[i].label}, next)}});
    }
    return scenes;
}

// One reader on one frame, timed; the texts are judged on the first round only.
void Run(Reader& reader, const Platform::VideoFrame& frame, Texts& seen) {
    const auto start = Clock::now();
    auto texts = reader.read(frame);
    reader.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++reader.frames;
    seen.insert(seen.end(), texts.begin(), texts.end());
}

void Measure(std::vector<Reader>& readers, const std::vector<Scene>& scenes) {
    for (int round = 0; round < kRounds; ++round) {
        std::size_t turn = 0;
        for (const auto& scene : scenes) {
            std::vector<Texts> seen(readers.size());
            for (auto& reader : readers) {
                reader.begin();
            }
            for (const auto& frame : scene.frames) {
                for (std::size_t k = 0; k < readers.size(); ++k) {
                    const auto index = (k + turn) % readers.size();
                    Run(readers[index], frame, seen[index]);
                }
                ++turn;
            }
            if (round > 0) {
                continue;
            }
            for (std::size_t index = 0; index < readers.size(); ++index) {
                bool read = false;
                for (const auto& text : seen[index]) {
                    read = read || text == scene.expected;
                    readers[index].misreads += text != scene.expected ? 1 : 0;
                }
                readers[index].reads += read ? 1 : 0;
            }
        }
    }
}

double MillisecondsPerFrame(const Reader& reader) {
    return reader.frames > 0 ? 1000 * reader.seconds / static_cast<double>(reader.frames) : 0;
}

// "RATIO name value reference details": the path's time per frame over the library's, then reads and
// misreads of both, as bench/run tabulates it.
void PrintRatio(const std::string& name, const Reader& path, const Reader& library, std::size_t scenes) {
    std::printf("RATIO %s %.3f %s reads %d/%zu vs %d/%zu misreads %d vs %d ms/frame %.1f vs %.1f\n",
                name.c_str(), MillisecondsPerFrame(path) / MillisecondsPerFrame(library),
                library.name.c_str(), path.reads, scenes, library.reads, scenes, path.misreads,
                library.misreads, MillisecondsPerFrame(path), MillisecondsPerFrame(library));
}

}  // namespace

int main() {
    const std::vector<std::string> all = Platform::CodeReader::SupportedFormats();
    const std::vector<std::pair<int, int>> sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& [width, height] : sizes) {
        for (const bool clean : {true, false}) {
            const auto scenes = MakeScenes(width, height, clean);
            std::vector<Reader> readers = {
                AppPath("camera", all, 0),
                Library("zxing-cpp(all)",
                        [&all](const Platform::VideoFrame& f) { return ZxingLibrary(f, all); }),
                Library("zbar(all)", [&all](const Platform::VideoFrame& f) { return ZbarLibrary(f, all); }),
                AppPath("kit", kKitFormats, 0),
                Library("zxing-cpp(kit)",
                        [](const Platform::VideoFrame& f) { return ZxingLibrary(f, kKitFormats); }),
                Library("zbar(kit)",
                        [](const Platform::VideoFrame& f) { return ZbarLibrary(f, kKitFormats); }),
            };
            Measure(readers, scenes);
            const auto set =
                std::to_string(width) + "x" + std::to_string(height) + (clean ? "_clean" : "_camera");
            for (const auto& reader : readers) {
                std::printf("%-16s %-16s reads %3d/%zu misreads %2d %8.1f ms/frame\n", set.c_str(),
                            reader.name.c_str(), reader.reads, scenes.size(), reader.misreads,
                            MillisecondsPerFrame(reader));
            }
            PrintRatio("scan_camera_vs_zxing_" + set, readers[0], readers[1], scenes.size());
            PrintRatio("scan_camera_vs_zbar_" + set, readers[0], readers[2], scenes.size());
            PrintRatio("scan_kit_vs_zxing_" + set, readers[3], readers[4], scenes.size());
            PrintRatio("scan_kit_vs_zbar_" + set, readers[3], readers[5], scenes.size());
            std::fflush(stdout);
        }
    }
    return 0;
}
