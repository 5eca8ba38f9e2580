// SPDX-License-Identifier: MIT
#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#include <cstdint>
void exchange_values(std::int32_t& first, std::int32_t& second) noexcept;
#endif
