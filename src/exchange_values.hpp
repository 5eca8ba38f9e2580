// SPDX-License-Identifier: MIT
#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP

#include <cstdint>

// Exchanges the caller's own variables: on return `first` holds what
// `second` held and the other way round.
void exchange_values(std::int32_t& first, std::int32_t& second) noexcept;

#endif
