#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/CodeReader.h"

namespace Platform {

// Reads a camera's frames and passes on only codes a reader can vouch for: those the frame confirms by
// itself (ReadCode::confirmed), and the others once one of the last kRecentFrames frames read showed
// the same text in the same format too. A stray misread rarely repeats; a code in front of the camera
// does. ITF, EAN-8 and UPC-E never pass on repeats (CodeReader::NeedsBothReaders).
class ConfirmingCodeReader {
public:
    // How many frames read before this one may show a doubtful code again.
    static constexpr std::size_t kRecentFrames = 3;

    ConfirmingCodeReader(std::vector<std::string> formats, int maxCodes);

    // Any thread; the reading runs unlocked, the confirming step one call at a time.
    std::vector<ReadCode> Read(const VideoFrame& frame);
    // The same step over codes already read, in frame order.
    std::vector<ReadCode> Confirm(std::vector<ReadCode> codes);

    void SetFormats(std::vector<std::string> formats);
    std::vector<std::string> Formats() const;

private:
    bool SeenRecently(const ReadCode& code) const;

    mutable std::mutex mutex_;
    std::vector<std::string> formats_;
    int maxCodes_;
    std::deque<std::vector<ReadCode>> recent_;
};

}  // namespace Platform
