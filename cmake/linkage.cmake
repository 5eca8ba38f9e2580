# SPDX-License-Identifier: MIT
#
# How the program is linked on ELF targets. A static PIE skips loading and
# relocating the C++ runtime, which is nearly all this program's cost, and
# keeps address randomisation. Other formats link the way their platform
# does: Windows statically (see flags.cmake), Mach-O as a PIE by default.
#
# Sets exchange_demo_static_link, a generator expression that is true where
# the program is linked as a static PIE.

set(EXCHANGE_DEMO_LINK_STATIC OFF)
set(exchange_demo_static_link "$<BOOL:OFF>")

if(NOT exchange_demo_is_elf)
    return()
endif()

# Compilers name themselves in .comment, and so do the start files and the
# C library linked in; it serves no one at run time.
if(CMAKE_OBJCOPY)
    add_custom_command(TARGET exchange-demo POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:exchange-demo>
        VERBATIM)
endif()

# PIE is asked for by hand because CMake's own -pie would come last on the
# link line and undo -static-pie.
exchange_demo_check_flags(EXCHANGE_DEMO_HAVE_PIE COMPILE -fPIE LINK -pie)
if(NOT EXCHANGE_DEMO_HAVE_PIE)
    message(STATUS "exchange-demo: this toolchain cannot link a PIE")
    return()
endif()

if(EXCHANGE_DEMO_STATIC AND NOT EXCHANGE_DEMO_SANITIZE)
    exchange_demo_check_flags(EXCHANGE_DEMO_HAVE_STATIC_PIE COMPILE -fPIE LINK -static-pie)
    exchange_demo_check_flags(EXCHANGE_DEMO_HAVE_PACKED_RELOCS
        LINK LINKER:-z,pack-relative-relocs)
    if(EXCHANGE_DEMO_HAVE_STATIC_PIE)
        set(EXCHANGE_DEMO_LINK_STATIC ON)
    else()
        message(STATUS "exchange-demo: this toolchain cannot link a static PIE; "
            "linking the program dynamically")
    endif()
endif()

# Optimised builds only; debug builds keep the ordinary link.
set(exchange_demo_static_link
    "$<AND:$<BOOL:${EXCHANGE_DEMO_LINK_STATIC}>,${exchange_demo_optimised}>")
target_compile_options(exchange-demo PRIVATE -fPIE)
target_link_options(exchange-demo PRIVATE
    $<IF:${exchange_demo_static_link},-static-pie,-pie>
    $<$<AND:${exchange_demo_static_link},$<BOOL:${EXCHANGE_DEMO_HAVE_PACKED_RELOCS}>>:LINKER:-z,pack-relative-relocs>)
