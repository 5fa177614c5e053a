#include "platform/media/ConfirmingCodeReader.h"

#include <algorithm>

namespace Platform {

ConfirmingCodeReader::ConfirmingCodeReader(std::vector<std::string> formats, int maxCodes)
    : formats_(std::move(formats)), maxCodes_(maxCodes) {}

void ConfirmingCodeReader::SetFormats(std::vector<std::string> formats) {
    const std::lock_guard lock(mutex_);
    formats_ = std::move(formats);
}

std::vector<std::string> ConfirmingCodeReader::Formats() const {
    const std::lock_guard lock(mutex_);
    return formats_;
}

std::vector<ReadCode> ConfirmingCodeReader::Read(const VideoFrame& frame) {
    // Read with the formats of the moment; the read itself holds no lock.
    const auto formats = Formats();
    return Confirm(CodeReader::Read(frame, formats, maxCodes_));
}

bool ConfirmingCodeReader::SeenRecently(const ReadCode& code) const {
    return std::any_of(recent_.begin(), recent_.end(), [&](const std::vector<ReadCode>& frame) {
        return std::any_of(frame.begin(), frame.end(), [&](const ReadCode& seen) {
            return seen.format == code.format && seen.text == code.text;
        });
    });
}

std::vector<ReadCode> ConfirmingCodeReader::Confirm(std::vector<ReadCode> codes) {
    const std::lock_guard lock(mutex_);
    std::vector<ReadCode> passed;
    std::vector<ReadCode> doubtful;
    for (auto& code : codes) {
        if (code.confirmed || (!CodeReader::NeedsBothReaders(code.format) && SeenRecently(code))) {
            code.confirmed = true;
            passed.push_back(std::move(code));
        } else {
            doubtful.push_back(std::move(code));
        }
    }
    recent_.push_back(std::move(doubtful));
    if (recent_.size() > kRecentFrames) {
        recent_.pop_front();
    }
    return passed;
}

}  // namespace Platform
