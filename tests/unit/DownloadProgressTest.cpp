// Progress reports: the fraction a HUD may draw, completion, and 64-bit counts as report counts.
#include "web/DownloadProgress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace Tessrin::IOS {
namespace {

struct FractionCase {
    std::int32_t received;
    std::int32_t total;
    std::optional<float> fraction;
    bool complete;
};

TEST(DownloadProgressTest, FractionIsNeverInfiniteNegativeOrAboveOne) {
    const FractionCase cases[] = {
        {500, 1000, 0.5f, false},
        {1000, 1000, 1.0f, true},
        {0, 1000, 0.0f, false},
        {0, 0, std::nullopt, true},    // nothing expected, nothing received: unknown, not NaN
        {10, 0, std::nullopt, false},  // the server named no total
        {-1, 100, std::nullopt, false},
        {5, -1, std::nullopt, false},
        {1500, 1000, 1.0f, false},  // more than announced: a full ring, not 150 %
    };
    for (const auto& c : cases) {
        const DownloadProgress progress("http://127.0.0.1/doc.pdf", c.received, c.total);
        EXPECT_EQ(progress.Fraction(), c.fraction) << c.received << " of " << c.total;
        EXPECT_EQ(progress.IsComplete(), c.complete) << c.received << " of " << c.total;
    }
}

TEST(DownloadProgressTest, ConstructorOrderAndSetters) {
    DownloadProgress progress("source", 1, 2);
    EXPECT_EQ(progress.Source(), "source");
    EXPECT_EQ(progress.BytesReceived(), 1);
    EXPECT_EQ(progress.TotalBytes(), 2);
    progress.SetSource("other");
    progress.SetBytesReceived(7);
    progress.SetTotalBytes(7);
    EXPECT_EQ(progress.Source(), "other");
    EXPECT_TRUE(progress.IsComplete());
}

TEST(DownloadProgressTest, NarrowingSaturatesInsteadOfWrapping) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(DownloadProgress::Narrow(0), 0);
    EXPECT_EQ(DownloadProgress::Narrow(10'000), 10'000);
    EXPECT_EQ(DownloadProgress::Narrow(-5), 0);
    EXPECT_EQ(DownloadProgress::Narrow(std::int64_t{kMax} + 1), kMax);     // would wrap negative
    EXPECT_EQ(DownloadProgress::Narrow(std::int64_t{1} << 32 | 7), kMax);  // would drop to 7
}

}  // namespace
}  // namespace Tessrin::IOS
