# SPDX-License-Identifier: MIT
#
# Facts about the target, worked out once for every other module.
# Reads: the toolchain (system name, compiler, emulator). Defines:
#   exchange_demo_format          elf, pe, wasm, macho or other
#   exchange_demo_linux           ON for a Linux target, which gets Debian's
#                                 packaging
#   exchange_demo_optimised       generator expression, true in the
#                                 optimised configurations
#   exchange_demo_line_end        lf, or crlf where the C runtime writes
#                                 text mode (Windows)
#   exchange_demo_emulator        how a target program runs here, as one
#                                 string (empty for a native build)
#   exchange_demo_can_static_pie  ON where a static PIE links
#   exchange_demo_deb_arch        a Linux target's Debian architecture
#                                 (empty elsewhere, or without dpkg-dev)

include(probe)

if(WIN32)
    set(exchange_demo_format pe)
elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
    set(exchange_demo_format wasm)
elseif(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(exchange_demo_format elf)
elseif(APPLE)
    set(exchange_demo_format macho)
else()
    set(exchange_demo_format other)
endif()

set(exchange_demo_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

set(exchange_demo_linux OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(exchange_demo_linux ON)
endif()

set(exchange_demo_line_end lf)
if(exchange_demo_format STREQUAL "pe")
    set(exchange_demo_line_end crlf)
endif()

string(JOIN " " exchange_demo_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})

# PIE is asked for by hand (see linkage.cmake), so both are probed with the
# flags that will be used.
set(exchange_demo_can_static_pie OFF)
if(exchange_demo_format STREQUAL "elf" AND NOT MSVC)
    exchange_demo_probe(exchange_demo_can_static_pie COMPILE -fPIE LINK -static-pie)
endif()

set(exchange_demo_deb_arch "")
if(exchange_demo_linux)
    find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
    if(DPKG_ARCHITECTURE_PROGRAM)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
            OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${triplet} -qDEB_HOST_ARCH
            OUTPUT_VARIABLE exchange_demo_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()

if(exchange_demo_deb_arch)
    message(STATUS "exchange-demo: target: ${exchange_demo_format}, Debian ${exchange_demo_deb_arch}")
else()
    message(STATUS "exchange-demo: target: ${exchange_demo_format}")
endif()
