// SPDX-License-Identifier: MIT
// An if that returns early, when both hold the same value; here they do not.
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    if (first == second) {
        return;
    }
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
