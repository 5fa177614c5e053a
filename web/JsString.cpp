/*
 * Builds a JavaScript string literal by walking the UTF-8 input one code point at a time. Literal
 * decodes a code point, picks an escape or plain output for it, and has the plain ones encoded
 * back to UTF-8. Working on code points instead of bytes lets U+2028 and U+2029, three bytes each
 * in UTF-8, be matched as single characters.
 */
#include "web/JsString.h"

#include <cstdint>
#include <cstdio>

#include "platform/foundation/TextUtil.h"

namespace Tessrin::IOS {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// An invalid or overlong sequence yields U+FFFD and skips one byte.
char32_t Decode(std::string_view text, std::size_t& pos) {
    return Platform::TextUtil::DecodeUtf8(text, pos).value_or(kReplacement);
}

// Encodes one code point as UTF-8, with six bits in each continuation byte: U+00E9 takes the
// two-byte branch and becomes C3 A9.
void Append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUnicodeEscape(std::string& out, char32_t code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
    out += buffer;
}

}  // namespace

std::string JsString::Literal(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < value.size()) {
        // Decode moves pos forward, by one byte even on invalid input, so the loop ends.
        const char32_t code = Decode(value, pos);
        switch (code) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '<':
                // "</script" ends an inline script element and "<!--" starts the parser's escape states
                // (which can swallow the next element too): no "<" at all inside a literal.
                AppendUnicodeEscape(out, code);
                break;
            // Older JavaScript engines take these two as line ends, which a string literal may not
            // contain raw.
            case 0x2028:
            case 0x2029:
                AppendUnicodeEscape(out, code);
                break;
            default:
                if (code < 0x20 || code == 0x7F) {
                    AppendUnicodeEscape(out, code);
                } else {
                    Append(out, code);
                }
                break;
        }
    }
    out += '"';
    return out;
}

}  // namespace Tessrin::IOS
