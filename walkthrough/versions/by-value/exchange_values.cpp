// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

void exchange_values(std::int32_t first, std::int32_t second) noexcept
{
    // The same three copies as the real routine, made on this call's own
    // copies of the caller's values: the caller never sees them.
    const std::int32_t temporary = first;
    first = second;
    second = temporary;
}
