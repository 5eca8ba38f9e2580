// SPDX-License-Identifier: MIT
#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP

#include <cstdint>

// The common mistake, for the walkthrough to show beside the real routine:
// taking the values means exchanging copies. Force-included ahead of
// src/main.cpp under the same guard, so main calls this one unchanged.
void exchange_values(std::int32_t first, std::int32_t second) noexcept;

#endif
