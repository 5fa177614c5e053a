#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/CodeReader.h"
#include "platform/media/VideoFrame.h"

namespace Platform {

// Reads codes from camera frames on a worker, one frame at a time: a frame that arrives while another
// is being read is dropped, so a fast camera never builds a queue and the main loop never waits.
// The results reach the handler on the main loop; none arrive once the decoder is destroyed, and the
// destructor waits for a read in progress, so nothing the reader uses is touched after it returns.
class FrameDecoder {
public:
    using Reader = std::function<std::vector<ReadCode>(const VideoFrame&)>;
    using Handler = std::function<void(std::vector<ReadCode>)>;

    FrameDecoder(Reader reader, Handler onMainThread);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Any thread. True when the frame was taken, false when it was dropped.
    bool Offer(const VideoFrame& frame);

    long Dropped() const;
    long Decoded() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Platform
