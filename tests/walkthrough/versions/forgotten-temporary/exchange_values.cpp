// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    std::int32_t temporary;
    first = second;
    second = first;
}
