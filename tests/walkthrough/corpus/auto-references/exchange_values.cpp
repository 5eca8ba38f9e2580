// SPDX-License-Identifier: MIT
// Two auto& locals name first and second; the exchange goes through them.
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    auto& left = first;
    auto& right = second;
    const auto temporary = left;
    left = right;
    right = temporary;
}
