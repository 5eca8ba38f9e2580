# SPDX-License-Identifier: MIT
#
# Flag probes. Reads: the C++ compiler. Defines:
#   exchange_demo_probe(<result> [COMPILE <flag>...] [LINK <flag>...])
#     sets <result> to ON where a small program builds with all the flags
#     together and draws no warning, OFF otherwise;
#   exchange_demo_use_flag_set([COMPILE <flag>...] [LINK <flag>...])
#     puts all the flags onto exchange_demo_options if they pass together;
#   exchange_demo_use_flags(<COMPILE|LINK|BOTH> <flag>...)
#     puts each flag that passes on its own onto exchange_demo_options.
# A flag that a toolchain merely ignores draws a warning, so it fails.

include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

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

function(exchange_demo_probe result)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPILE;LINK")
    # The cached answer is keyed by what was tried, so editing a list or
    # changing compiler probes again in an existing build folder.
    string(SHA1 key "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_COMPILER_VERSION}|${CMAKE_CXX_FLAGS}|${arg_COMPILE}|${arg_LINK}")
    string(SUBSTRING "${key}" 0 16 key)
    set(cache EXCHANGE_DEMO_PROBE_${key})
    string(JOIN " " CMAKE_REQUIRED_FLAGS ${arg_COMPILE})
    set(CMAKE_REQUIRED_LINK_OPTIONS ${arg_LINK})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("${exchange_demo_probe_source}" ${cache}
        FAIL_REGEX "[Ww]arning" "unused" "ignored" "[Uu]nrecogni[sz]ed" "[Uu]nknown")
    set(flags ${arg_COMPILE} ${arg_LINK})
    list(REMOVE_DUPLICATES flags)
    string(JOIN " " flags ${flags})
    if(${cache})
        message(STATUS "exchange-demo: ${flags}: yes")
        set(${result} ON PARENT_SCOPE)
    else()
        message(STATUS "exchange-demo: ${flags}: no")
        set(${result} OFF PARENT_SCOPE)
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
    foreach(flag IN LISTS ARGN)
        set(compile "")
        set(link "")
        if(where MATCHES "^(COMPILE|BOTH)$")
            set(compile ${flag})
        endif()
        if(where MATCHES "^(LINK|BOTH)$")
            set(link ${flag})
        endif()
        exchange_demo_use_flag_set(COMPILE ${compile} LINK ${link})
    endforeach()
endfunction()
