#pragma once

#include <algorithm>
#include <vector>

// The middle value, or the mean of the two middle ones (in T's own arithmetic); T{} for none.
template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? T{} : (values[(n - 1) / 2] + values[n / 2]) / 2;
}
