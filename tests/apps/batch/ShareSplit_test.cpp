#include "ShareSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The bytes of each share of count under assigned.
std::vector<std::uint64_t> loads(const std::vector<std::uint64_t>& sizes, const std::vector<int>& assigned,
                                 int count)
{
    std::vector<std::uint64_t> bytes(std::size_t(count), 0);
    for (std::size_t m = 0; m < sizes.size(); ++m)
        bytes[std::size_t(assigned[m] - 1)] += sizes[m];
    return bytes;
}

// The split's properties on every kind of survey: each model in exactly one share of 1..count, the same split
// every time, and no share more than the largest model above another; and the splits a person would make of
// small cases.
TEST(ShareSplit, BalancesBytesAndGivesTheSameSplitEveryTime)
{
    std::mt19937 random(22);
    std::vector<std::uint64_t> survey(500);
    std::lognormal_distribution<double> tileBytes(17, 1);
    for (std::uint64_t& size : survey)
        size = std::uint64_t(tileBytes(random));
    struct Case
    {
        const char* what;
        std::vector<std::uint64_t> sizes;
        int count;
        std::vector<int> expected; // empty: properties only
    };
    const Case cases[] = {
        {"equal tiles", {10, 10, 10, 10}, 2, {1, 2, 1, 2}},
        {"one large tile alone", {1, 100, 1, 1, 1}, 2, {2, 1, 2, 2, 2}},
        {"largest first to the emptiest share", {5, 4, 3, 3, 3}, 2, {1, 2, 2, 1, 2}},
        {"more shares than tiles", {7, 9}, 4, {2, 1}},
        {"one share", {3, 1, 2}, 1, {1, 1, 1}},
        {"empty files", {0, 0, 0}, 2, {1, 2, 1}},
        {"no models", {}, 3, {}},
        {"a survey of 500 tiles in 7 shares", survey, 7, {}},
        {"a survey of 500 tiles in 64 shares", survey, 64, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> assigned = ShareSplit::assign(c.sizes, c.count);
        ASSERT_EQ(assigned.size(), c.sizes.size());
        if (!c.expected.empty()) {
            EXPECT_EQ(assigned, c.expected);
        }
        EXPECT_EQ(ShareSplit::assign(c.sizes, c.count), assigned);
        EXPECT_TRUE(
            std::all_of(assigned.begin(), assigned.end(), [&c](int s) { return s >= 1 && s <= c.count; }));
        if (c.sizes.empty())
            continue;
        const std::vector<std::uint64_t> bytes = loads(c.sizes, assigned, c.count);
        const auto [low, high] = std::minmax_element(bytes.begin(), bytes.end());
        EXPECT_LE(*high - *low, *std::max_element(c.sizes.begin(), c.sizes.end()));
    }
}

} // namespace
