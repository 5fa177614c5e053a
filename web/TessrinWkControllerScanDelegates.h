#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Event.h"
#include "platform/media/MetadataOutput.h"
#include "platform/sdk/BarcodeKitCancelDelegate.h"
#include "platform/sdk/BarcodeKitProcessFrameDelegate.h"
#include "platform/sdk/BarcodeKitScanDelegate.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

// Raises CodeScanned for every barcode of a metadata callback, in order; other objects are skipped.
class TessrinWkController::MyMetadataOutputDelegate : public Platform::Object,
                                                      public Platform::MetadataOutputObjectsDelegate {
public:
    static constexpr const char* kRegisteredName =
        "Tessrin_IOS_Views_TessrinWkController_MyMetadataOutputDelegate";

    // Starts with one empty handler, so raising never meets an empty list.
    MyMetadataOutputDelegate() {
        CodeScanned.Add([](const void*, const std::shared_ptr<Platform::MachineReadableCodeObject>&) {});
    }

    Platform::Event<const void*, const std::shared_ptr<Platform::MachineReadableCodeObject>&> CodeScanned;

    void DidOutputMetadataObjects(Platform::MetadataOutput& output,
                                  const std::vector<std::shared_ptr<Platform::MetadataObject>>& objects,
                                  const Platform::CaptureConnection& connection) override;
};

// The kit's scan callbacks: single-code hand-back, or the multi-code choice among several codes.
class TessrinWkController::PickerScanDelegate : public Platform::Object,
                                                public Platform::BarcodeKitScanDelegate {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_Views_TessrinWkController_PickerScanDelegate";

    explicit PickerScanDelegate(TessrinWkController& owner) : Owner(owner) {}

    TessrinWkController& Owner;
    std::vector<std::shared_ptr<Platform::BarcodeKitCode>> SeenCodes;
    // (code text, parser text) of codes the parser understood without a primary value.
    std::vector<std::pair<std::string, std::string>> ParsedTexts;
    int CallCount = 0;

    void DidScan(Platform::BarcodeKitPicker& picker, Platform::BarcodeKitScanSession& session) override;

private:
    void ScanSingleCode(Platform::BarcodeKitScanSession& session);
    void ScanMultipleCodes(Platform::BarcodeKitPicker& picker, Platform::BarcodeKitScanSession& session);
    std::string ChooseAmongDistinctCodes(
        const std::vector<std::shared_ptr<Platform::BarcodeKitCode>>& codes) const;
};

// The kit overlay's cancel: only takes the picker off screen.
class TessrinWkController::OverlayCancelDelegate : public Platform::Object,
                                                   public Platform::BarcodeKitCancelDelegate {
public:
    static constexpr const char* kRegisteredName =
        "Tessrin_IOS_Views_TessrinWkController_OverlayCancelDelegate";

    explicit OverlayCancelDelegate(TessrinWkController& owner) : Owner(owner) {}

    TessrinWkController& Owner;

    void DidCancel(Platform::BarcodeKitOverlayController& overlay, int status) override;
};

// Multi-code mode: drops tracked codes whose symbology the kit could not tell.
class TessrinWkController::PickerProcessFrameDelegate : public Platform::Object,
                                                        public Platform::BarcodeKitProcessFrameDelegate {
public:
    static constexpr const char* kRegisteredName =
        "Tessrin_IOS_Views_TessrinWkController_PickerProcessFrameDelegate";

    void DidProcessFrame(Platform::BarcodeKitPicker& picker, Platform::BarcodeKitFrame& frame,
                         Platform::BarcodeKitScanSession& session) override;
};

}  // namespace Tessrin::IOS::Views
