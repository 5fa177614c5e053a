#include "platform/media/MetadataOutput.h"

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/media/CodeReader.h"

namespace Platform {

MetadataOutput::MetadataOutput()
    : decoder_([reader = reader_](const VideoFrame& frame) { return reader->Read(frame); },
               [this](std::vector<ReadCode> codes) {
                   std::vector<std::shared_ptr<MetadataObject>> objects;
                   for (auto& code : codes) {
                       objects.push_back(std::make_shared<MachineReadableCodeObject>(
                           std::move(code.format), std::move(code.text), code.gs1));
                   }
                   Report(objects);
               }) {}

void MetadataOutput::SetMetadataObjectsDelegate(std::shared_ptr<MetadataOutputObjectsDelegate> delegate) {
    delegate_ = std::move(delegate);
}

std::vector<std::string> MetadataOutput::AvailableMetadataObjectTypes() const {
    return inSession_ ? CodeReader::SupportedFormats() : std::vector<std::string>{};
}

void MetadataOutput::SetMetadataObjectTypes(std::vector<std::string> types) {
    const auto available = AvailableMetadataObjectTypes();
    for (const auto& type : types) {
        if (std::find(available.begin(), available.end(), type) == available.end()) {
            throw Error("metadata object type not available: " + type);
        }
    }
    reader_->SetFormats(std::move(types));
}

void MetadataOutput::AddedToSession(CaptureSession& /*session*/) {
    inSession_ = true;
}

void MetadataOutput::ConsumeFrame(const VideoFrame& frame) {
    // Nothing asked for, nothing read.
    if (!reader_->Formats().empty()) {
        decoder_.Offer(frame);
    }
}

void MetadataOutput::Report(const std::vector<std::shared_ptr<MetadataObject>>& objects) {
    if (delegate_ && !objects.empty()) {
        delegate_->DidOutputMetadataObjects(*this, objects, CaptureConnection{});
    }
}

}  // namespace Platform
