// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

#include <utility>

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    second = std::exchange(first, second);
}
