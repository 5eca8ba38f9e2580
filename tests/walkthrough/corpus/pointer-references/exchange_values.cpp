// SPDX-License-Identifier: MIT
// Each parameter is a reference to a pointer the call makes from &x and &y.
#include "exchange_values.hpp"

void exchange_values(std::int32_t* const& first, std::int32_t* const& second) noexcept
{
    const std::int32_t temporary = *first;
    *first = *second;
    *second = temporary;
}
