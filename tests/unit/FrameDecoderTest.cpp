// Camera frames read by the barcode reader on a worker: a picture made by the reader's own writer is
// read back with its GS1 separators, frames arriving during a read are dropped, and codes reach the
// metadata output's delegate on the main loop.
#include <gtest/gtest.h>

#include "platform/media/CaptureSession.h"
#include "platform/media/CodeReader.h"
#include "platform/media/FrameDecoder.h"
#include "platform/media/MetadataOutput.h"
#include "platform/sim/SimCameraService.h"
#include "platform/sim/SimWorld.h"
#include "tests/support/CodePicture.h"

namespace {

using TestSupport::CodePicture;

struct ReadCase {
    ZXing::BarcodeFormat format;
    std::string text;
    int width;
    int height;
};

TEST(CodeReaderTest, ReadsEverySymbologyTheKitEnables) {
    const std::vector<ReadCase> cases = {
        {ZXing::BarcodeFormat::EAN13, "4006381333931", 300, 100},
        {ZXing::BarcodeFormat::EAN8, "96385074", 200, 80},
        {ZXing::BarcodeFormat::UPCA, "036000291452", 300, 100},
        {ZXing::BarcodeFormat::UPCE, "01234565", 200, 80},
        {ZXing::BarcodeFormat::Code39, "ABC-123", 300, 80},
        {ZXing::BarcodeFormat::Code128, "Hello 128", 300, 80},
        {ZXing::BarcodeFormat::ITF, "12345678", 300, 80},
        {ZXing::BarcodeFormat::QRCode, "qr text", 150, 150},
        {ZXing::BarcodeFormat::DataMatrix, "dm text", 120, 120},
    };
    for (const auto& c : cases) {
        const auto codes = Platform::CodeReader::Read(CodePicture(c.format, c.text, c.width, c.height));
        ASSERT_EQ(codes.size(), 1u) << ZXing::ToString(c.format);
        EXPECT_EQ(codes[0].text, c.text) << ZXing::ToString(c.format);
        EXPECT_EQ(codes[0].format, ZXing::ToString(c.format));
    }
}

TEST(CodeReaderTest, EmptyOrShortFrameReadsNothing) {
    Platform::VideoFrame frame;
    frame.width = 100;
    frame.height = 100;
    frame.luma.resize(10);
    EXPECT_TRUE(Platform::CodeReader::Read(frame).empty());
    EXPECT_TRUE(Platform::CodeReader::Read({}).empty());
}

TEST(FrameDecoderTest, BurstOfFramesIsDroppedWhileOneIsRead) {
    Platform::Sim::SimWorld world;
    world.HoldWorkers(true);
    std::vector<std::string> read;
    Platform::FrameDecoder decoder(
        [](const Platform::VideoFrame& frame) { return Platform::CodeReader::Read(frame); },
        [&](std::vector<Platform::ReadCode> codes) { read.push_back(codes.at(0).text); });
    const auto frame = CodePicture(ZXing::BarcodeFormat::QRCode, "burst", 150, 150);
    EXPECT_TRUE(decoder.Offer(frame));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(decoder.Offer(frame));
    }
    EXPECT_EQ(world.PendingWorkers(), 1u);
    EXPECT_EQ(decoder.Dropped(), 5);
    // Nothing is delivered on the worker itself, only through the main loop.
    ASSERT_TRUE(world.RunOneWorker());
    EXPECT_TRUE(read.empty());
    world.RunUntilIdle();
    EXPECT_EQ(read, (std::vector<std::string>{"burst"}));
    // Free again once the result is handed over.
    EXPECT_TRUE(decoder.Offer(frame));
}

class RecordingDelegate : public Platform::MetadataOutputObjectsDelegate {
public:
    void DidOutputMetadataObjects(Platform::MetadataOutput&,
                                  const std::vector<std::shared_ptr<Platform::MetadataObject>>& objects,
                                  const Platform::CaptureConnection&) override {
        for (const auto& object : objects) {
            const auto code = std::dynamic_pointer_cast<Platform::MachineReadableCodeObject>(object);
            texts.push_back(code->StringValue());
            types.push_back(code->Type());
        }
    }
    std::vector<std::string> texts;
    std::vector<std::string> types;
};

TEST(FrameDecoderTest, Gs1Code128KeepsItsGroupSeparatorsThroughTheMetadataOutput) {
    Platform::Sim::SimWorld world;
    auto camera = std::make_shared<Platform::Sim::SimCameraService>();
    camera->SetDevice(
        std::make_shared<Platform::CaptureDevice>("sim", Platform::CaptureDeviceCapabilities{}));
    world.Provide<Platform::CameraService>(camera);
    auto session = std::make_shared<Platform::CaptureSession>();
    session->AddInput(Platform::CaptureDeviceInput::FromDevice(camera->DefaultVideoDevice()));
    auto output = std::make_shared<Platform::MetadataOutput>();
    auto delegate = std::make_shared<RecordingDelegate>();
    output->SetMetadataObjectsDelegate(delegate);
    EXPECT_TRUE(output->AvailableMetadataObjectTypes().empty());
    session->AddOutput(output);
    output->SetMetadataObjectTypes(output->AvailableMetadataObjectTypes());
    EXPECT_THROW(output->SetMetadataObjectTypes({"NoSuchType"}), std::exception);
    session->StartRunning();

    // FNC1 first marks GS1; the later FNC1 ends the variable-length batch field.
    const std::string fnc1 = "\u00f1";
    const std::string gs1 = fnc1 + "91ABC123" + fnc1 + "10LOT42";
    camera->DeliverFrame(CodePicture(ZXing::BarcodeFormat::Code128, gs1, 400, 80));
    world.RunUntilIdle();
    ASSERT_EQ(delegate->texts.size(), 1u);
    EXPECT_EQ(delegate->texts[0], std::string("91ABC123\x1d"
                                              "10LOT42"));
    EXPECT_EQ(delegate->types[0], "Code128");

    session->StopRunning();
    camera->DeliverFrame(CodePicture(ZXing::BarcodeFormat::QRCode, "late", 150, 150));
    world.RunUntilIdle();
    EXPECT_EQ(delegate->texts.size(), 1u);
}

}  // namespace
