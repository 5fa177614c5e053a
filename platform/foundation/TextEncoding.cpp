/*
 * Picks a decoding from the first bytes of the text. Marked UTF-16 is converted by iconv in a
 * single call, with an output buffer sized for the worst case beforehand. Everything else is
 * copied as it stands, so invalid UTF-8 comes out as it went in.
 */
#include "platform/foundation/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/Error.h"

namespace Platform::TextEncoding {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

struct IconvCloser {
    void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

std::string Convert(std::string_view bytes, const char* from) {
    const auto opened = iconv_open("UTF-8", from);
    // iconv_open reports failure as (iconv_t)-1, not null, so this test must come before the
    // unique_ptr takes the handle.
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        throw Error(std::string("no converter from ") + from + ": " + std::strerror(errno));
    }
    const std::unique_ptr<void, IconvCloser> converter(opened);
    // iconv wants a pointer to non-const input, hence the copy.
    std::string in(bytes);
    // UTF-16 never takes more than three UTF-8 bytes per two bytes it has.
    std::string out(bytes.size() * 2 + 4, '\0');
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    if (iconv(opened, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
        throw Error(std::string(from) + " text does not convert at byte " +
                    std::to_string(bytes.size() - inLeft) + ": " + std::strerror(errno));
    }
    // Cuts the unused end: "AB" in UTF-16 is 4 bytes, the buffer gets 12, iconv leaves 10, and 2
    // remain.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string DecodeToUtf8(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) {
        return std::string(bytes.substr(kUtf8Mark.size()));
    }
    if (bytes.starts_with(kUtf16LeMark)) {
        // The mark is cut off first: with the byte order named, iconv would treat it as a
        // character and carry it into the text.
        return Convert(bytes.substr(kUtf16LeMark.size()), "UTF-16LE");
    }
    if (bytes.starts_with(kUtf16BeMark)) {
        return Convert(bytes.substr(kUtf16BeMark.size()), "UTF-16BE");
    }
    return std::string(bytes);
}

}  // namespace Platform::TextEncoding
