#include "ShareSplit.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <queue>
#include <tuple>

std::vector<int> ShareSplit::assign(const std::vector<std::uint64_t>& sizes, int count)
{
    std::vector<std::size_t> largestFirst(sizes.size());
    std::iota(largestFirst.begin(), largestFirst.end(), std::size_t{0});
    std::stable_sort(largestFirst.begin(), largestFirst.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    // The shares by their bytes so far, then by their models (so that empty files spread too), the lowest
    // share first among equals.
    using Load = std::tuple<std::uint64_t, std::size_t, int>;
    std::priority_queue<Load, std::vector<Load>, std::greater<Load>> shares;
    for (int share = 1; share <= std::max(count, 1); ++share)
        shares.emplace(0, 0, share);
    std::vector<int> assigned(sizes.size(), 1);
    for (std::size_t model : largestFirst) {
        const auto [bytes, models, share] = shares.top();
        shares.pop();
        assigned[model] = share;
        shares.emplace(bytes + sizes[model], models + 1, share);
    }
    return assigned;
}
