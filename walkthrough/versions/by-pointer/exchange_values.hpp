// SPDX-License-Identifier: MIT
#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP

#include <cstdint>

// The C way, for the walkthrough to show beside the real routine: the caller
// passes the addresses of its variables, and the routine writes through them.
void exchange_values(std::int32_t* first, std::int32_t* second) noexcept;

#endif
