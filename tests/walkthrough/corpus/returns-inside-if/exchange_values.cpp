// SPDX-License-Identifier: MIT
// Exchanges inside an if and returns from there: the declaration after the
// if never runs, though the closing brace, where the return lands, is in
// its scope.
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    if (first != second) {
        const std::int32_t temporary = first;
        first = second;
        second = temporary;
        return;
    }
    const std::int32_t same = first;
    second = same;
}
