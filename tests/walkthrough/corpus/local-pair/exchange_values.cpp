// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

#include <utility>

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    const std::pair<std::int32_t, std::int32_t> both{first, second};
    first = both.second;
    second = both.first;
}
