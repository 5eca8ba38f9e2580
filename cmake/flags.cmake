# SPDX-License-Identifier: MIT
#
# Warnings and hardening for our own targets, through the interface library
# exchange_demo_options. Every flag is tried on a small program first and
# applied only where the toolchain builds it cleanly, so the same lists serve
# g++, clang, MinGW, cross compilers and whatever a user brings.

include(CheckCXXSourceCompiles)

# The probe has a local array whose address escapes and a call that
# fortification rewrites, so a flag that instruments either must also link.
set(exchange_demo_probe [[
#include <cstdio>
int main(int argc, char** argv)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", argv[0]);
    return buffer[argc % 64] == 'x';
}
]])

# exchange_demo_check_flags(<result> [COMPILE <flag>...] [LINK <flag>...]):
# whether the probe builds with all the flags together and draws no warning
# from the compiler or the linker. A flag that a toolchain merely ignores
# draws a warning there, so it fails the check.
function(exchange_demo_check_flags result)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPILE;LINK")
    string(JOIN " " CMAKE_REQUIRED_FLAGS ${arg_COMPILE})
    set(CMAKE_REQUIRED_LINK_OPTIONS ${arg_LINK})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("${exchange_demo_probe}" ${result}
        FAIL_REGEX "[Ww]arning" "unused" "ignored" "[Uu]nrecogni[sz]ed" "[Uu]nknown")
    if(${result})
        set(answer "yes")
    else()
        set(answer "no")
    endif()
    string(JOIN " " flags ${arg_COMPILE} ${arg_LINK})
    message(STATUS "exchange-demo: ${flags}: ${answer}")
endfunction()

# exchange_demo_use_flag_set(<result> [COMPILE <flag>...] [LINK <flag>...]):
# all the flags onto those lines of our targets, if they pass the check
# together.
function(exchange_demo_use_flag_set result)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPILE;LINK")
    exchange_demo_check_flags(${result} COMPILE ${arg_COMPILE} LINK ${arg_LINK})
    if(${result})
        target_compile_options(exchange_demo_options INTERFACE ${arg_COMPILE})
        target_link_options(exchange_demo_options INTERFACE ${arg_LINK})
    endif()
endfunction()

# exchange_demo_use_flags(<COMPILE|LINK|BOTH> <flag>...): each flag that
# passes the check on its own, onto those lines of our targets.
function(exchange_demo_use_flags where)
    foreach(flag IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "EXCHANGE_DEMO_FLAG${flag}" result)
        set(compile "")
        set(link "")
        if(where MATCHES "^(COMPILE|BOTH)$")
            set(compile ${flag})
        endif()
        if(where MATCHES "^(LINK|BOTH)$")
            set(link ${flag})
        endif()
        exchange_demo_use_flag_set(${result} COMPILE ${compile} LINK ${link})
    endforeach()
endfunction()

add_library(exchange_demo_options INTERFACE)

set(exchange_demo_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
set(exchange_demo_is_elf OFF)
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(exchange_demo_is_elf ON)
endif()

if(MSVC)
    # ---------------------------------------------------------------------
    # MSVC and clang-cl
    # ---------------------------------------------------------------------
    target_compile_options(exchange_demo_options INTERFACE
        /W4 /permissive- /sdl /guard:cf /Zc:__cplusplus)
    target_link_options(exchange_demo_options INTERFACE
        /guard:cf /DYNAMICBASE /NXCOMPAT $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},8>:/HIGHENTROPYVA>)
    return()
endif()

# -------------------------------------------------------------------------
# Warnings. They become errors through CMAKE_COMPILE_WARNING_AS_ERROR, which
# the developer and CI presets set; a user's build only sees them.
# -------------------------------------------------------------------------

exchange_demo_use_flag_set(EXCHANGE_DEMO_COMMON_WARNINGS COMPILE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wold-style-cast -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wundef)
exchange_demo_use_flags(COMPILE -Wduplicated-cond -Wduplicated-branches -Wlogical-op)

# -------------------------------------------------------------------------
# Hardening
# -------------------------------------------------------------------------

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
# GCC ignores it, with a warning, unless -Wformat is on as well.
exchange_demo_use_flag_set(EXCHANGE_DEMO_HAVE_FORMAT_SECURITY
    COMPILE -Wformat -Werror=format-security)

# Fortification needs the optimiser. A packager's own _FORTIFY_SOURCE is
# kept as given; otherwise ours replaces any level the toolchain predefines.
string(TOUPPER "${CMAKE_BUILD_TYPE}" exchange_demo_build_type)
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${exchange_demo_build_type}}"
        MATCHES "_FORTIFY_SOURCE")
    exchange_demo_check_flags(EXCHANGE_DEMO_HAVE_FORTIFY_3 COMPILE
        -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    if(EXCHANGE_DEMO_HAVE_FORTIFY_3)
        target_compile_options(exchange_demo_options INTERFACE
            $<${exchange_demo_optimised}:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    endif()
endif()

if(exchange_demo_is_elf)
    exchange_demo_use_flags(LINK
        LINKER:-z,relro,-z,now
        LINKER:-z,noexecstack)
endif()

# Windows: no C++ or GCC runtime DLLs to ship beside the program.
if(WIN32)
    exchange_demo_use_flags(LINK -static)
endif()

# Sections per function and data item let the linker drop what the program
# never reaches, which also shortens start-up.
exchange_demo_use_flag_set(EXCHANGE_DEMO_HAVE_GC_SECTIONS
    COMPILE -ffunction-sections -fdata-sections LINK LINKER:--gc-sections)

# Build paths stay out of the objects, so two checkouts build the same bytes.
exchange_demo_use_flags(COMPILE
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")

if(EXCHANGE_DEMO_SANITIZE)
    set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
    target_compile_options(exchange_demo_options INTERFACE
        ${sanitize_flags} -fno-omit-frame-pointer)
    target_link_options(exchange_demo_options INTERFACE ${sanitize_flags})
endif()
