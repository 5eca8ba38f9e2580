// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    for (int round = 0; round < 2; ++round) {
        const std::int32_t temporary = first;
        first = second;
        second = temporary;
    }
}
