#pragma once

// A fixed set of camera-like scenes of one label each: every code the scanning paths meet, turned from
// 0 to 40 degrees and upside down, at two sizes, plus the clean picture of each. The frames follow from
// the scene's own seed, so the set is the same on every machine and costs the repository nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/CameraFrame.h"

namespace TestSupport {

struct CameraScene {
    std::string name;
    Label label;
    FrameLook look;
    // The text a correct read gives.
    std::string expected;
};

struct SceneCode {
    const char* name;
    ZXing::BarcodeFormat format;
    std::string text;
    std::string expected;
    bool matrix;
};

inline const std::vector<SceneCode>& SceneCodes() {
    static const std::vector<SceneCode> codes = {
        {"ean13", ZXing::BarcodeFormat::EAN13, "4006381333931", "4006381333931", false},
        {"ean8", ZXing::BarcodeFormat::EAN8, "96385074", "96385074", false},
        {"upca", ZXing::BarcodeFormat::UPCA, "036000291452", "036000291452", false},
        {"upce", ZXing::BarcodeFormat::UPCE, "01234565", "01234565", false},
        {"code128", ZXing::BarcodeFormat::Code128, "Hello 128", "Hello 128", false},
        {"code39", ZXing::BarcodeFormat::Code39, "ABC-123", "ABC-123", false},
        {"itf", ZXing::BarcodeFormat::ITF, "12345678901231", "12345678901231", false},
        // FNC1 first marks GS1; the reader gives the element string without it.
        {"gs1-128", ZXing::BarcodeFormat::Code128,
         "\u00f1"
         "010401234567890110LOT42",
         "010401234567890110LOT42", false},
        {"qr", ZXing::BarcodeFormat::QRCode, "https://portal.example/item/AB12345678",
         "https://portal.example/item/AB12345678", true},
        {"datamatrix", ZXing::BarcodeFormat::DataMatrix, "dm text 42", "dm text 42", true},
    };
    return codes;
}

// Scenes of the given frame size; label sizes follow the frame's width.
inline std::vector<CameraScene> CameraScenes(int width, int height, std::uint32_t seed = 20) {
    std::vector<CameraScene> scenes;
    const double unit = width / 1280.0;
    std::uint32_t next = seed;
    for (const auto& code : SceneCodes()) {
        const auto add = [&](const std::string& name, double degrees, double scale, int noise, int blur) {
            Label label{code.format, code.text};
            label.width = static_cast<int>((code.matrix ? 300 : 560) * scale * unit);
            label.height = static_cast<int>((code.matrix ? 300 : 200) * scale * unit);
            label.degrees = degrees;
            scenes.push_back({std::string(code.name) + " " + name,
                              label,
                              {width, height, noise, blur, next++},
                              code.expected});
        };
        add("clean", 0, 1, 0, 0);
        for (const double scale : {0.7, 1.0}) {
            for (const double degrees : {0.0, 8.0, 15.0, 30.0, 40.0, 188.0}) {
                add(std::to_string(static_cast<int>(degrees)) + "deg x" + std::to_string(scale).substr(0, 3),
                    degrees, scale, 10, 1);
            }
        }
    }
    return scenes;
}

}  // namespace TestSupport
