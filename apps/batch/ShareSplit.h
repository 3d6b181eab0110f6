#pragma once

#include <cstdint>
#include <vector>

// Splits a survey's models among the shares of an array job so that each share gets about the same number of
// bytes: the largest model first, each to the share with the fewest bytes so far (of equal shares, the one
// with the fewest models, then the lowest), models of equal size in the order given. Every task computes the
// split of the whole list for itself, so it depends on the sizes and their order alone: the same list gives
// the same split in every task and every run, and no share ends with more bytes than another plus the
// largest model.
class ShareSplit final
{
public:
    // The share, 1 to count (at least 1), of each of the models of the given sizes.
    static std::vector<int> assign(const std::vector<std::uint64_t>& sizes, int count);
};
