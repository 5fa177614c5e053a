#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/CaptureOutput.h"
#include "platform/media/ConfirmingCodeReader.h"
#include "platform/media/FrameDecoder.h"
#include "platform/media/MetadataObject.h"

namespace Platform {

class MetadataOutput;

// The connection a metadata callback came through.
struct CaptureConnection {
    int videoOrientation = 1;
};

class MetadataOutputObjectsDelegate {
public:
    virtual ~MetadataOutputObjectsDelegate() = default;
    virtual void DidOutputMetadataObjects(MetadataOutput& output,
                                          const std::vector<std::shared_ptr<MetadataObject>>& objects,
                                          const CaptureConnection& connection) = 0;
};

// Reports the codes recognised in a session's frames to its delegate on the main loop. Frames are read
// off the main thread, one at a time; frames arriving meanwhile are dropped.
class MetadataOutput final : public CaptureOutput {
public:
    MetadataOutput();

    // Only the main queue is offered: callbacks always arrive on the main loop.
    void SetMetadataObjectsDelegate(std::shared_ptr<MetadataOutputObjectsDelegate> delegate);
    const std::shared_ptr<MetadataOutputObjectsDelegate>& Delegate() const { return delegate_; }

    // Empty until the output is in a session.
    std::vector<std::string> AvailableMetadataObjectTypes() const;
    // Throws Error for a type that is not available.
    void SetMetadataObjectTypes(std::vector<std::string> types);
    std::vector<std::string> MetadataObjectTypes() const { return reader_->Formats(); }

    void ConsumeFrame(const VideoFrame& frame) override;
    void AddedToSession(CaptureSession& session) override;

    // Main thread: hands recognised objects to the delegate (the decoder and the simulated camera).
    void Report(const std::vector<std::shared_ptr<MetadataObject>>& objects);

    const FrameDecoder& Decoder() const { return decoder_; }

private:
    std::shared_ptr<MetadataOutputObjectsDelegate> delegate_;
    // Shared with the decoder's worker, which must never reach back into this output.
    std::shared_ptr<ConfirmingCodeReader> reader_ =
        std::make_shared<ConfirmingCodeReader>(std::vector<std::string>{}, 0);
    bool inSession_ = false;
    FrameDecoder decoder_;
};

}  // namespace Platform
