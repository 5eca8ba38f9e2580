# SPDX-License-Identifier: MIT
#
# Flag probes. Reads: the C++ compiler. Defines:
#   exchange_demo_probe(<result> [QUIET] [COMPILE <flag>...] [LINK <flag>...])
#     sets <result> to ON where a small program builds with all the flags
#     together and draws no warning, OFF otherwise; says which unless QUIET;
#   exchange_demo_use_flag_set([COMPILE <flag>...] [LINK <flag>...])
#     puts all the flags onto exchange_demo_options if they pass together;
#   exchange_demo_use_flags(<COMPILE|LINK|BOTH> <flag>...)
#     puts each flag that passes onto exchange_demo_options: the list at
#     once where it passes together, else each half, down to the flags
#     that fail on their own. A toolchain that takes every flag costs one
#     probe, one that lacks a few some more, rather than one a flag.
# A flag that a toolchain merely ignores draws a warning, so it fails.

include_guard(GLOBAL)

# A local array whose address escapes and a call that fortification
# rewrites, so a flag that instruments either must also link.
set(exchange_demo_probe_source [[
#include <cstdio>
int main(int argc, char** argv)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", argv[0]);
    return buffer[argc % 64] == 'x';
}
]])

# What a toolchain says of a flag it takes no notice of. The output echoes
# the commands, and with them the build's paths, which are taken out
# first: a folder named "unused" must not fail every probe.
set(exchange_demo_probe_complaints
    "[Ww]arning" "unused" "ignored" "[Uu]nrecogni[sz]ed" "[Uu]nknown")

function(exchange_demo_probe result)
    cmake_parse_arguments(PARSE_ARGV 1 arg "QUIET" "" "COMPILE;LINK")
    # The cached answer is keyed by what was tried, so editing a list or
    # changing compiler probes again in an existing build folder.
    string(SHA1 key "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_COMPILER_VERSION}|${CMAKE_CXX_FLAGS}|${arg_COMPILE}|${arg_LINK}")
    string(SUBSTRING "${key}" 0 16 key)
    set(cache EXCHANGE_DEMO_PROBE_${key})
    set(flags ${arg_COMPILE} ${arg_LINK})
    list(REMOVE_DUPLICATES flags)
    string(JOIN " " flags ${flags})
    if(NOT DEFINED ${cache})
        try_compile(built SOURCE_FROM_VAR probe.cpp exchange_demo_probe_source
            COMPILE_DEFINITIONS ${arg_COMPILE}
            LINK_OPTIONS ${arg_LINK}
            OUTPUT_VARIABLE output)
        file(REAL_PATH "${CMAKE_BINARY_DIR}" real_binary)
        file(REAL_PATH "${CMAKE_SOURCE_DIR}" real_source)
        get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
        foreach(path IN ITEMS "${CMAKE_BINARY_DIR}" "${real_binary}" "${CMAKE_SOURCE_DIR}" "${real_source}" "${compiler_dir}")
            if(path)
                string(REPLACE "${path}" "<path>" output "${output}")
            endif()
        endforeach()
        set(why "")
        if(NOT built)
            set(why "does not build")
        else()
            foreach(complaint IN LISTS exchange_demo_probe_complaints)
                if(output MATCHES "${complaint}")
                    set(why "draws a warning")
                    break()
                endif()
            endforeach()
        endif()
        # The first line that says so, for whoever wonders why.
        if(why)
            string(REGEX MATCH "[^\n]*([Ee]rror|[Ww]arning|unused|ignored|[Uu]nrecogni[sz]ed|[Uu]nknown)[^\n]*" said "${output}")
            string(STRIP "${said}" said)
            if(said)
                string(APPEND why ": ${said}")
            endif()
            set(${cache} OFF CACHE INTERNAL "")
        else()
            set(${cache} ON CACHE INTERNAL "")
        endif()
        set(${cache}_WHY "${why}" CACHE INTERNAL "")
    endif()
    set(${result} ${${cache}} PARENT_SCOPE)
    if(arg_QUIET)
        return()
    endif()
    if(${cache})
        message(STATUS "exchange-demo: ${flags}: yes")
    else()
        message(STATUS "exchange-demo: ${flags}: no (${${cache}_WHY})")
    endif()
endfunction()

function(exchange_demo_use_flag_set)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "COMPILE;LINK")
    exchange_demo_probe(ok COMPILE ${arg_COMPILE} LINK ${arg_LINK})
    if(ok)
        target_compile_options(exchange_demo_options INTERFACE ${arg_COMPILE})
        target_link_options(exchange_demo_options INTERFACE ${arg_LINK})
    endif()
endfunction()

function(exchange_demo_use_flags where)
    set(compile "")
    set(link "")
    if(where MATCHES "^(COMPILE|BOTH)$")
        set(compile ${ARGN})
    endif()
    if(where MATCHES "^(LINK|BOTH)$")
        set(link ${ARGN})
    endif()
    list(LENGTH ARGN count)
    if(count LESS 2)
        exchange_demo_use_flag_set(COMPILE ${compile} LINK ${link})
        return()
    endif()
    # A failing list is split, not reported: its flags are, each half in turn.
    exchange_demo_probe(ok QUIET COMPILE ${compile} LINK ${link})
    if(ok)
        exchange_demo_use_flag_set(COMPILE ${compile} LINK ${link})
        return()
    endif()
    math(EXPR half "${count} / 2")
    list(SUBLIST ARGN 0 ${half} first)
    list(SUBLIST ARGN ${half} -1 second)
    exchange_demo_use_flags(${where} ${first})
    exchange_demo_use_flags(${where} ${second})
endfunction()
