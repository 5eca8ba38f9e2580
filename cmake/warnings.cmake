# SPDX-License-Identifier: MIT
#
# Compiler warnings for our own targets. Reads: exchange_demo_options.
# Each warning is probed on its own, so one that a compiler lacks costs only
# itself. They become errors through CMAKE_COMPILE_WARNING_AS_ERROR, which
# the developer presets set; a user's build only sees them.

if(MSVC)
    target_compile_options(exchange_demo_options INTERFACE /W4 /permissive- /Zc:__cplusplus)
    return()
endif()

exchange_demo_use_flags(COMPILE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wold-style-cast -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wundef
    -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
