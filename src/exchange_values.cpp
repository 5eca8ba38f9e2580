// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"
#include <cstdint>

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    // Plain copies, not arithmetic: nothing overflows; a variable exchanged with itself is kept.
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
