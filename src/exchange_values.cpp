// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    // Plain copies rather than arithmetic tricks: nothing can overflow, and
    // both references naming one variable leave it as it was.
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
