/*
 * Compiles a pattern with PCRE2 and walks its matches over a subject, handing each one to a
 * callback as views into that subject. The constructor builds the compiled code and a match
 * context carrying the limits; ForEachMatch reads both and allocates its own match data per call.
 * PCRE2 failures other than a plain non-match become Platform::Error.
 */
#include "services/RegexPattern.h"

// pcre2.h needs this width defined before it is included; 8 selects the 8-bit library, so offsets
// count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/core/Error.h"

namespace Tessrin::IOS {
namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) {
        return "PCRE2 error " + std::to_string(code);
    }
    return reinterpret_cast<const char*>(buffer);
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

struct RegexPattern::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;

    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

RegexPattern::RegexPattern(const std::string& pattern) : compiled_(std::make_unique<Compiled>()) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                                    &errorCode, &errorOffset, nullptr);
    // A throw from here on still runs ~Compiled, since compiled_ is already constructed; it frees
    // whichever handles were made, and PCRE2 accepts null for the rest.
    if (compiled_->code == nullptr) {
        Platform::Error error("regular expression does not compile: " + ErrorText(errorCode),
                              "ArgumentException");
        error.AddData("offset", std::to_string(errorOffset));
        throw error;
    }
    compiled_->context = pcre2_match_context_create(nullptr);
    if (compiled_->context == nullptr) {
        throw Platform::Error("out of memory for a regular expression's match context");
    }
    pcre2_set_match_limit(compiled_->context, kMatchLimit);
    pcre2_set_depth_limit(compiled_->context, kDepthLimit);
}

RegexPattern::~RegexPattern() = default;

void RegexPattern::ForEachMatch(std::string_view subject,
                                const std::function<void(const Groups&)>& onMatch) const {
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(compiled_->code, nullptr));
    if (!data) {
        throw Platform::Error("out of memory for regular expression match data");
    }
    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
    PCRE2_SIZE start = 0;
    // The bound includes the end so that an empty match there is found: a* on "ba" reports an
    // empty match at 0, "a" at 1 and an empty match at 2, then start becomes 3 and the loop ends.
    while (start <= subject.size()) {
        // Passing start instead of a shortened subject lets lookbehinds and anchors see the whole
        // text.
        const int rc =
            pcre2_match(compiled_->code, text, subject.size(), start, 0, data.get(), compiled_->context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            return;
        }
        if (rc < 0) {
            throw Platform::Error("regular expression match failed: " + ErrorText(rc),
                                  "RegexMatchTimeoutException");
        }
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
        // rc is the highest group that matched plus one, so trailing groups that took no part are
        // left out: (a)|(b) on "a" gives size 2.
        Groups groups(static_cast<std::size_t>(rc));
        for (int i = 0; i < rc; ++i) {
            if (offsets[2 * i] != PCRE2_UNSET) {
                groups[i] = subject.substr(offsets[2 * i], offsets[2 * i + 1] - offsets[2 * i]);
            }
        }
        onMatch(groups);
        // An empty match moves on by one code unit so the search cannot stall.
        start = offsets[1] > offsets[0] ? offsets[1] : offsets[1] + 1;
    }
}

}  // namespace Tessrin::IOS
