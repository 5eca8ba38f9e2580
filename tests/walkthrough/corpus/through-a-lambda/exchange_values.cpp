// SPDX-License-Identifier: MIT
// A lambda that captures both parameters by reference does the exchange:
// its frame is the compiler's operator(), which the lesson does not follow.
#include "exchange_values.hpp"

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    const auto exchange = [&first, &second]() noexcept {
        const std::int32_t temporary = first;
        first = second;
        second = temporary;
    };
    exchange();
}
