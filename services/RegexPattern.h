#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tessrin::IOS {

// A configured regular expression, compiled once with PCRE2. Matching is bounded by a match limit and
// a depth limit, so a long or hostile text ends in an error instead of exhausting the stack or the CPU.
// A compiled pattern is only read while matching, so one instance may be used from any thread.
class RegexPattern {
public:
    static constexpr std::uint32_t kMatchLimit = 1'000'000;
    static constexpr std::uint32_t kDepthLimit = 10'000;

    // Throws Platform::Error with PCRE2's message and offset when the pattern does not compile.
    explicit RegexPattern(const std::string& pattern);
    ~RegexPattern();
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    // Group texts of one match: [0] the whole match, then each group (empty when it did not take part).
    using Groups = std::vector<std::string_view>;

    // Calls onMatch for each successive, non-overlapping match. Throws Platform::Error when a limit is hit.
    void ForEachMatch(std::string_view subject, const std::function<void(const Groups&)>& onMatch) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace Tessrin::IOS
