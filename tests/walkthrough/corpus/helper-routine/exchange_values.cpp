// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

namespace {
void store(std::int32_t& to, std::int32_t value) noexcept
{
    to = value;
}
} // namespace

void exchange_values(std::int32_t& first, std::int32_t& second) noexcept
{
    const std::int32_t temporary = first;
    store(first, second);
    store(second, temporary);
}
