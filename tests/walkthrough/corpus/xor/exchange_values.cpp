// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    first ^= second;
    second ^= first;
    first ^= second;
}
