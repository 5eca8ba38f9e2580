// SPDX-License-Identifier: MIT
#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP

#include <cstdint>

// The common mistake, for the walkthrough to show beside the real routine:
// taking the values means exchanging copies. The real main calls it
// unchanged.
void exchange_values(std::int32_t first, std::int32_t second) noexcept;

#endif
