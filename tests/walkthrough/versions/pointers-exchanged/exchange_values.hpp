// SPDX-License-Identifier: MIT
#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#include <cstdint>
// Exchanges the pointers, not the values they point to.
void exchange_values(std::int32_t* first, std::int32_t* second) noexcept;
#endif
