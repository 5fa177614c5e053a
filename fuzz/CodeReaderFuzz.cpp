// The code readers on camera frames, with the camera path's settings (every format, any number of
// codes) and the kit's (its formats, every code, which the kit then chooses among), and one or six codes
// at most. A frame is outside input:
// whatever it shows, reading returns. Frames are drawn from the input (size, noise, blur, labels of any
// format turned any way, then raw bytes over the top rows), so the fuzzer reaches real symbols.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/media/CodeReader.h"
#include "tests/support/CameraFrame.h"

namespace {

// Reads the input front to back; zero once it runs out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned Word() {
        const unsigned high = Byte();
        return high << 8 | Byte();
    }
    std::string Text(std::size_t length) {
        std::string text;
        while (text.size() < length && at_ < size_) {
            text.push_back(static_cast<char>(Byte()));
        }
        return text;
    }
    const std::uint8_t* Rest(std::size_t& size) {
        size = size_ - at_;
        return data_ + at_;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Kind {
    ZXing::BarcodeFormat format;
    // Digits only, this many (0: the text as given).
    std::size_t digits;
};

const std::vector<Kind> kKinds = {
    {ZXing::BarcodeFormat::EAN13, 12},     {ZXing::BarcodeFormat::EAN8, 7},
    {ZXing::BarcodeFormat::UPCA, 11},      {ZXing::BarcodeFormat::UPCE, 7},
    {ZXing::BarcodeFormat::ITF, 14},       {ZXing::BarcodeFormat::Code128, 0},
    {ZXing::BarcodeFormat::Code39, 0},     {ZXing::BarcodeFormat::Code93, 0},
    {ZXing::BarcodeFormat::Codabar, 0},    {ZXing::BarcodeFormat::QRCode, 0},
    {ZXing::BarcodeFormat::DataMatrix, 0}, {ZXing::BarcodeFormat::Aztec, 0},
    {ZXing::BarcodeFormat::PDF417, 0},
};

const std::vector<std::string> kKitFormats = {"EAN-13", "EAN-8",  "UPC-A",   "UPC-E", "DataMatrix",
                                              "QRCode", "Code39", "Code128", "ITF"};

std::string Digits(const std::string& text, std::size_t count) {
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) {
        digits.push_back(
            static_cast<char>('0' + (i < text.size() ? static_cast<unsigned char>(text[i]) % 10 : i % 10)));
    }
    return digits;
}

TestSupport::Label ReadLabel(Input& in) {
    const auto& kind = kKinds[in.Byte() % kKinds.size()];
    const auto text = in.Text(1 + in.Byte() % 40);
    TestSupport::Label label;
    label.format = kind.format;
    label.text = kind.digits > 0 ? Digits(text, kind.digits) : text;
    label.centreX = in.Byte() / 255.0;
    label.centreY = in.Byte() / 255.0;
    label.width = 40 + static_cast<int>(in.Word() % 1200);
    label.height = 20 + static_cast<int>(in.Word() % 600);
    label.degrees = in.Word() % 360;
    return label;
}

Platform::VideoFrame ReadFrame(Input& in) {
    TestSupport::FrameLook look;
    look.width = 16 + static_cast<int>(in.Word() % 1265);
    look.height = 16 + static_cast<int>(in.Word() % 705);
    look.noise = static_cast<int>(in.Byte() % 41);
    look.blur = static_cast<int>(in.Byte() % 3);
    look.seed = in.Word();
    std::vector<TestSupport::Label> labels;
    for (unsigned count = in.Byte() % 4; count > 0; --count) {
        auto label = ReadLabel(in);
        // The writer refuses some texts for some formats: that label is left out.
        try {
            (void)ZXing::MultiFormatWriter(label.format).encode(label.text, label.width, label.height);
            labels.push_back(std::move(label));
        } catch (const std::exception&) {
        }
    }
    auto frame = TestSupport::CameraFrame(labels, look);
    std::size_t size = 0;
    const auto* raw = in.Rest(size);
    for (std::size_t i = 0; i < size && i < frame.luma.size(); ++i) {
        frame.luma[i] = raw[i];
    }
    return frame;
}

}  // namespace

// The readers live in a module loaded on the first read: loaded before fuzzing starts, its coverage
// is registered with the fuzzer from the first input on.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    (void)Platform::CodeReader::SupportedFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const auto frame = ReadFrame(in);
    (void)Platform::CodeReader::Read(frame);
    (void)Platform::CodeReader::Read(frame, kKitFormats, 0);
    (void)Platform::CodeReader::Read(frame, kKitFormats, 1);
    (void)Platform::CodeReader::Read(frame, kKitFormats, 6);
    return 0;
}
