#include "platform/media/CodeReader.h"

#include <stdexcept>
#include <utility>

#include "platform/core/Error.h"
#include "platform/media/CodeReaderLibrary.h"

namespace Platform {
namespace {

const CodeReaderFunctions& Module() {
    return CodeReaderLibrary::Get().Functions();
}

// The module knows no Error; an unknown format name comes back as the standard library's exception.
template <typename Call>
auto Checked(Call&& call) {
    try {
        return std::forward<Call>(call)();
    } catch (const std::invalid_argument& e) {
        throw Error(e.what());
    }
}

}  // namespace

std::vector<std::string> CodeReader::SupportedFormats() {
    return Module().SupportedFormats();
}

std::vector<ReadCode> CodeReader::Read(const VideoFrame& frame, const std::vector<std::string>& formats,
                                       int maxCodes) {
    return Checked([&] { return Module().Read(frame, formats, maxCodes); });
}

std::vector<ReadCode> CodeReader::ReadZxing(const VideoFrame& frame, const std::vector<std::string>& formats,
                                            int maxCodes) {
    return Checked([&] { return Module().ReadZxing(frame, formats, maxCodes); });
}

std::vector<ReadCode> CodeReader::ReadZbar(const VideoFrame& frame, const std::vector<std::string>& formats,
                                           int maxCodes) {
    return Checked([&] { return Module().ReadZbar(frame, formats, maxCodes); });
}

int CodeReader::ZbarSymbolType(const std::string& format) {
    return Module().ZbarSymbolType(format);
}

bool CodeReader::CorrectsErrors(const std::string& format) {
    return Module().CorrectsErrors(format);
}

bool CodeReader::NeedsBothReaders(const std::string& format) {
    return format == "ITF" || format == "EAN-8" || format == "UPC-E";
}

}  // namespace Platform
