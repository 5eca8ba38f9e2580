// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

std::pair<std::int32_t, std::int32_t> exchange_values(std::int32_t first, std::int32_t second) noexcept
{
    const std::pair<std::int32_t, std::int32_t> exchanged{second, first};
    return exchanged;
}
