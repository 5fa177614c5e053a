#include "platform/sdk/BarcodeKitPicker.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Backend.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/media/CodeReader.h"
#include "platform/media/ConfirmingCodeReader.h"

namespace Platform {

BarcodeKitPicker::BarcodeKitPicker(BarcodeKitSettings settings) : settings_(std::move(settings)) {
    preview_->SetVideoGravity(PreviewLayer::kGravityAspectFill);
}

BarcodeKitPicker::~BarcodeKitPicker() {
    stream_.reset();
}

void BarcodeKitPicker::LoadView() {
    ViewController::LoadView();
    GetView()->AddSubview(preview_);
    GetView()->AddSubview(overlay_.GetView());
}

void BarcodeKitPicker::ViewWillLayoutSubviews() {
    ViewController::ViewWillLayoutSubviews();
    preview_->SetFrame(GetView()->Bounds());
    overlay_.GetView()->SetFrame(GetView()->Bounds());
}

std::vector<std::string> BarcodeKitPicker::ReaderFormats() const {
    std::vector<std::string> formats;
    for (const auto symbology : settings_.EnabledSymbologies()) {
        const auto format = BarcodeKitReaderFormat(symbology);
        if (!format.empty()) {
            formats.push_back(format);
        }
    }
    return formats;
}

void BarcodeKitPicker::StartScanning() {
    if (disposed_) {
        throw Error("the picker was disposed");
    }
    paused_ = false;
    if (stream_) {
        return;
    }
    device_ = Backend::Get<CameraService>().DefaultVideoDevice();
    if (!device_) {
        throw Error("no video camera");
    }
    // The readers load now: a picker that could never read a code does not start.
    (void)CodeReader::SupportedFormats();
    // Every code of the frame is read, so the symbol counts are applied before a code is chosen
    // (ProcessCodes): a refused code must not take the place of one the kit takes.
    decoder_ = std::make_unique<FrameDecoder>(
        [reader = std::make_shared<ConfirmingCodeReader>(ReaderFormats(), 0)](const VideoFrame& frame) {
            return reader->Read(frame);
        },
        [this](std::vector<ReadCode> read) {
            BarcodeKitScanSession::Codes codes;
            for (auto& code : read) {
                codes.push_back(std::make_shared<BarcodeKitCode>(
                    std::move(code.bytes), std::move(code.text),
                    BarcodeKitSymbologyFromReaderFormat(code.format), code.gs1));
            }
            ProcessCodes(codes);
        });
    stream_ = Backend::Get<CameraService>().StartFrames(
        *device_, [decoder = decoder_.get(), preview = preview_](const VideoFrame& f) {
            preview->ConsumeFrame(f);
            decoder->Offer(f);
        });
}

void BarcodeKitPicker::StopScanning() {
    stream_.reset();
    decoder_.reset();
    paused_ = false;
}

bool BarcodeKitPicker::HasTorch() const {
    return device_ && device_->HasTorch();
}

void BarcodeKitPicker::SwitchTorchOn(bool on) {
    torchOn_ = on;
    if (device_ && device_->HasTorch() && device_->LockForConfiguration()) {
        device_->SetTorchMode(on ? CaptureDevice::kTorchOn : CaptureDevice::kTorchOff);
        device_->UnlockForConfiguration();
    }
}

void BarcodeKitPicker::Dispose() {
    StopScanning();
    scanDelegate_.reset();
    frameDelegate_.reset();
    overlay_.SetCancelDelegate(nullptr);
    disposed_ = true;
}

BarcodeKitScanSession::Codes BarcodeKitPicker::AcceptedCodes(const BarcodeKitScanSession::Codes& read) const {
    BarcodeKitScanSession::Codes accepted;
    std::copy_if(read.begin(), read.end(), std::back_inserter(accepted), [this](const auto& code) {
        return settings_.AcceptsSymbolCount(code->Symbology(), TextUtil::CountCharacters(code->Data()));
    });
    // Single-code scan takes one code per frame, matrix scan up to its limit: chosen among the codes
    // the kit takes.
    const int limit = settings_.MatrixScanEnabled() ? settings_.MaxNumberOfCodesPerFrame() : 1;
    if (limit > 0 && accepted.size() > static_cast<std::size_t>(limit)) {
        accepted.resize(static_cast<std::size_t>(limit));
    }
    return accepted;
}

void BarcodeKitPicker::ProcessCodes(const BarcodeKitScanSession::Codes& read, VideoFrame frame) {
    if (disposed_ || paused_) {
        return;
    }
    const auto before = session_.AllRecognizedCodes().size();
    // A code outside its symbology's symbol counts is not a read at all: not new, not tracked.
    session_.BeginFrame(AcceptedCodes(read), settings_.MatrixScanEnabled());
    BarcodeKitFrame kitFrame(std::move(frame));
    Deliver(session_, kitFrame, session_.AllRecognizedCodes().size() > before);
}

void BarcodeKitPicker::DeliverScan(BarcodeKitScanSession& session) {
    BarcodeKitFrame frame({});
    Deliver(session, frame, true);
}

void BarcodeKitPicker::Deliver(BarcodeKitScanSession& session, BarcodeKitFrame& frame, bool anyNew) {
    // The delegates may dispose the picker; keep it alive through the callback.
    const auto self = std::static_pointer_cast<BarcodeKitPicker>(shared_from_this());
    if (const auto delegate = frameDelegate_) {
        delegate->DidProcessFrame(*this, frame, session);
    }
    // Matrix scan reports every frame with codes; single-code scan only frames with a new one.
    const bool report = settings_.MatrixScanEnabled() ? !session.AllRecognizedCodes().empty() : anyNew;
    if (const auto delegate = scanDelegate_; delegate && report && !session.IsStopped()) {
        delegate->DidScan(*this, session);
    }
    if (session.IsStopped()) {
        StopScanning();
    }
}

}  // namespace Platform
