// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();

struct Pair {
    const char* name;
    std::int32_t first;
    std::int32_t second;
};

constexpr std::array pairs = {
    Pair{"ordinary", 3, 4},
    Pair{"zero and positive", 0, 7},
    Pair{"negatives", -5, -12},
    Pair{"negative and positive", -1, 1},
    Pair{"equal", 9, 9},
    Pair{"extremes", min32, max32},
    Pair{"extremes reversed", max32, min32},
    Pair{"min and zero", min32, 0},
    Pair{"max and minus one", max32, -1},
    // Any sum or difference of these overflows.
    Pair{"max and one", max32, 1},
    Pair{"both max", max32, max32},
    Pair{"both min", min32, min32},
};

TEST(ExchangeValues, ExchangesAndASecondExchangeRestores)
{
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        std::int32_t first = pair.first;
        std::int32_t second = pair.second;

        exchange_values(first, second);
        EXPECT_EQ(first, pair.second);
        EXPECT_EQ(second, pair.first);

        exchange_values(first, second);
        EXPECT_EQ(first, pair.first);
        EXPECT_EQ(second, pair.second);
    }
}

TEST(ExchangeValues, SameVariableTwiceKeepsItsValue)
{
    for (const std::int32_t value : {0, -1, 3, min32, max32}) {
        SCOPED_TRACE(value);
        std::int32_t only = value;
        exchange_values(only, only);
        EXPECT_EQ(only, value);
    }
}

TEST(ExchangeValues, LeavesNeighboursAlone)
{
    // Writes through the references must land on the two named variables
    // and nowhere beside them.
    std::array<std::int32_t, 4> row = {11, 3, 4, 22};
    exchange_values(row[1], row[2]);
    EXPECT_EQ(row[0], 11);
    EXPECT_EQ(row[1], 4);
    EXPECT_EQ(row[2], 3);
    EXPECT_EQ(row[3], 22);
}

} // namespace
