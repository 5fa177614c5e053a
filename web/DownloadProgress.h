#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tessrin::IOS {

// One progress report of a download: which transfer, how far it is, and how much it expects.
class DownloadProgress {
public:
    DownloadProgress(std::string source, std::int32_t bytesReceived, std::int32_t totalBytes)
        : source_(std::move(source)), bytesReceived_(bytesReceived), totalBytes_(totalBytes) {}

    const std::string& Source() const { return source_; }
    void SetSource(std::string source) { source_ = std::move(source); }
    std::int32_t BytesReceived() const { return bytesReceived_; }
    void SetBytesReceived(std::int32_t bytes) { bytesReceived_ = bytes; }
    std::int32_t TotalBytes() const { return totalBytes_; }
    void SetTotalBytes(std::int32_t bytes) { totalBytes_ = bytes; }

    bool IsComplete() const { return bytesReceived_ == totalBytes_; }

    // Received over total, at most 1. Absent when the server named no total (0) or the counts are
    // negative: the display is then indeterminate instead of showing an infinite or negative value.
    std::optional<float> Fraction() const;

    // A 64-bit count of the transfer as a report's 32-bit count: negative stays 0, and anything past
    // the 32-bit range stays at its largest value instead of wrapping.
    static std::int32_t Narrow(std::int64_t count);

private:
    std::string source_;
    std::int32_t bytesReceived_;
    std::int32_t totalBytes_;
};

}  // namespace Tessrin::IOS
