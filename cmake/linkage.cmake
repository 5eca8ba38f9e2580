# SPDX-License-Identifier: MIT
#
# How the program is linked. A static PIE skips loading and relocating the
# C++ runtime, which is nearly all this program's cost, and keeps address
# randomisation. Windows links statically, so no runtime DLL ships beside the
# program; Mach-O and the rest link the way their platform does.
# Reads: exchange_demo_format, exchange_demo_can_static_pie,
# exchange_demo_optimised, EXCHANGE_DEMO_STATIC, EXCHANGE_DEMO_SANITIZE.
# Defines:
#   exchange_demo_link_static  ON where optimised builds are a static PIE
#   exchange_demo_static_link  generator expression, true where this build's
#                              program is a static PIE
#   exchange_demo_link_program(<target>)  links <target> that way

# MSVC: the C runtime linked in, for every target alike.
if(NOT DEFINED CMAKE_MSVC_RUNTIME_LIBRARY)
    set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()
if(exchange_demo_format STREQUAL "pe" AND NOT MSVC)
    exchange_demo_use_flags(LINK -static)
endif()

# Sections per function and data item let the linker drop what the program
# never reaches, which also shortens start-up.
if(NOT MSVC)
    exchange_demo_use_flag_set(COMPILE -ffunction-sections -fdata-sections LINK LINKER:--gc-sections)
endif()

set(exchange_demo_link_static OFF)
set(exchange_demo_packed_relocs OFF)
if(exchange_demo_format STREQUAL "elf" AND EXCHANGE_DEMO_STATIC AND NOT EXCHANGE_DEMO_SANITIZE)
    if(exchange_demo_can_static_pie)
        set(exchange_demo_link_static ON)
        exchange_demo_probe(exchange_demo_packed_relocs LINK LINKER:-z,pack-relative-relocs)
    else()
        message(STATUS "exchange-demo: no static PIE with this toolchain; "
            "linking the program dynamically")
    endif()
endif()
# Debug builds keep the ordinary link.
set(exchange_demo_static_link "$<AND:$<BOOL:${exchange_demo_link_static}>,${exchange_demo_optimised}>")

function(exchange_demo_link_program target)
    if(NOT exchange_demo_format STREQUAL "elf")
        return()
    endif()
    # PIE by hand: CMake's own -pie would come last on the link line and
    # undo -static-pie.
    target_compile_options(${target} PRIVATE -fPIE)
    target_link_options(${target} PRIVATE
        $<IF:${exchange_demo_static_link},-static-pie,-pie>
        $<$<AND:${exchange_demo_static_link},$<BOOL:${exchange_demo_packed_relocs}>>:LINKER:-z,pack-relative-relocs>)
    # Compilers name themselves in .comment, and so do the start files and
    # the C library linked in; it serves no one at run time.
    if(CMAKE_OBJCOPY)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()
