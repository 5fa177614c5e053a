// The download file name from any URL, query value or header text: always one plain name that stays
// inside the download folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/DownloadHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Tessrin::IOS::DownloadHelper;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = DownloadHelper::PlainFileName(text);
    if (name.empty() || name.size() > DownloadHelper::kMaxFileNameBytes || name.front() == '.' ||
        name.find('/') != std::string::npos) {
        std::abort();
    }
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            std::abort();
        }
    }
    // No line or paragraph separator, no bidirectional override.
    for (const char* separator : {"\u2028", "\u2029", "\u0085", "\u202E", "\u2066"}) {
        if (name.find(separator) != std::string::npos) {
            std::abort();
        }
    }
    const std::string folder = "/tmp/tessrin-fuzz-downloads";
    const std::string path = DownloadHelper::PathInFolder(folder, text);
    if (path.rfind(folder + "/", 0) != 0 || path.find('/', folder.size() + 1) != std::string::npos) {
        std::abort();
    }
    return 0;
}
