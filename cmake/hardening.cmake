# SPDX-License-Identifier: MIT
#
# Hardening for our own targets, after the OpenSSF compiler options guide.
# Reads: exchange_demo_options, exchange_demo_format, exchange_demo_optimised,
# and a packager's CMAKE_CXX_FLAGS. Each flag is used where the toolchain
# takes it cleanly.

if(MSVC)
    target_compile_options(exchange_demo_options INTERFACE /sdl /guard:cf)
    target_link_options(exchange_demo_options INTERFACE
        /guard:cf /DYNAMICBASE /NXCOMPAT $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},8>:/HIGHENTROPYVA>)
    return()
endif()

# Both lines: an instrumented object needs the matching runtime at link.
exchange_demo_use_flags(BOTH
    -fstack-protector-strong
    -fstack-clash-protection
    -fcf-protection=full)
exchange_demo_use_flags(COMPILE
    -D_GLIBCXX_ASSERTIONS
    -ftrivial-auto-var-init=zero
    -fno-strict-overflow
    -fno-delete-null-pointer-checks
    -fstrict-flex-arrays=3)
# GCC ignores the second, with a warning, unless the first is on as well.
exchange_demo_use_flag_set(COMPILE -Wformat -Werror=format-security)

# Fortification needs the optimiser. A packager's own _FORTIFY_SOURCE is
# kept as given; otherwise ours replaces any level the toolchain predefines.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "_FORTIFY_SOURCE")
    exchange_demo_probe(ok COMPILE -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    if(ok)
        target_compile_options(exchange_demo_options INTERFACE
            $<${exchange_demo_optimised}:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    endif()
endif()

if(exchange_demo_format STREQUAL "elf")
    exchange_demo_use_flags(LINK LINKER:-z,relro,-z,now LINKER:-z,noexecstack)
endif()
