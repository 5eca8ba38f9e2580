// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

void exchange_values(std::int32_t* first, std::int32_t* second) noexcept
{
    // The same three copies as the real routine, through the addresses the
    // caller passed: the caller's own variables are what change.
    const std::int32_t temporary = *first;
    *first = *second;
    *second = temporary;
}
