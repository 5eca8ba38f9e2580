# SPDX-License-Identifier: MIT
#
# cmake -D INPUT=src/main.cpp -D OUTPUT=main.cpp -P derive_main.cmake
#
# The by-pointer main: the real one with its call of exchange_values passing
# the addresses of x and y instead, on the same line, so the two never drift
# apart and every other line keeps its number.

set(call "exchange_values(x, y);")
file(READ "${INPUT}" text)
string(REGEX MATCHALL "exchange_values\\(" calls "${text}")
string(FIND "${text}" "${call}" at)
list(LENGTH calls count)
if(NOT count EQUAL 1 OR at EQUAL -1)
    message(FATAL_ERROR "${INPUT} must call exchange_values exactly once, as `${call}`; "
        "found ${count} calls: the by-pointer main cannot be derived from it")
endif()
string(REPLACE "${call}" "exchange_values(&x, &y);" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
