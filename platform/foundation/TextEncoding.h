#pragma once

#include <string>
#include <string_view>

namespace Platform::TextEncoding {

// The text of a file's bytes as UTF-8, chosen by its byte-order mark: UTF-8 (mark dropped), UTF-16
// little- or big-endian (converted); without a mark the bytes are taken as UTF-8. Throws Error when
// UTF-16 bytes do not convert (a lone surrogate, an odd trailing byte).
std::string DecodeToUtf8(std::string_view bytes);

}  // namespace Platform::TextEncoding
