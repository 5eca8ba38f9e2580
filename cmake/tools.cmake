# SPDX-License-Identifier: MIT
#
# The tools developer mode requires, or, outside it, those the walkthrough
# page alone needs (a teacher's build). What is missing is gathered, so that
# configure stops once, naming all of it with the one command that installs
# it. Included before project(), which stops at a missing generator or
# compiler with errors of its own before any of ours run: those two are
# looked for here first.
# Reads: EXCHANGE_DEMO_DEVELOPER, EXCHANGE_DEMO_WALKTHROUGH, CMAKE_GENERATOR, CMAKE_MAKE_PROGRAM,
# CMAKE_TOOLCHAIN_FILE, CMAKE_CXX_COMPILER (or CXX). Defines:
#   exchange_demo_require(<var> <program> <package>)
#       finds <program> into the cache variable <var>, or notes it missing
#       with the Debian package (or packages, space-separated) it comes in
#   exchange_demo_missing(<what> <package>...)
#       notes something missing that is not a program
#   exchange_demo_stop_if_missing([NOTE <text>] [CHECKS <check>...])
#       stops configure if anything was noted missing

# Who asks, in the stop's words, and the scripts/packages checks that bring
# everything it uses.
if(EXCHANGE_DEMO_DEVELOPER)
    set(exchange_demo_needs "developer mode")
    set(exchange_demo_checks developer)
    if(EXCHANGE_DEMO_WALKTHROUGH)
        list(APPEND exchange_demo_checks walkthrough)
    endif()
else()
    set(exchange_demo_needs "the walkthrough page")
    set(exchange_demo_checks teacher)
endif()

function(exchange_demo_missing what)
    list(LENGTH ARGN count)
    list(JOIN ARGN " " packages)
    if(count GREATER 1)
        set(packages "Debian packages ${packages}")
    else()
        set(packages "Debian package ${packages}")
    endif()
    set_property(GLOBAL APPEND PROPERTY exchange_demo_missing "  ${what} (${packages})")
    set_property(GLOBAL APPEND PROPERTY exchange_demo_missing_packages ${ARGN})
endfunction()

function(exchange_demo_require var program package)
    find_program(${var} ${program})
    if(NOT ${var})
        separate_arguments(packages UNIX_COMMAND "${package}")
        exchange_demo_missing(${program} ${packages})
    endif()
endfunction()

# A NOTE goes before the command, and CHECKS are scripts/packages checks the
# command installs as well. Lines indented in the message are kept as they
# are, so the command stays on one line to copy.
function(exchange_demo_stop_if_missing)
    cmake_parse_arguments(PARSE_ARGV 0 stop "" "NOTE" "CHECKS")
    get_property(missing GLOBAL PROPERTY exchange_demo_missing)
    if(NOT missing)
        return()
    endif()
    get_property(packages GLOBAL PROPERTY exchange_demo_missing_packages)
    list(REMOVE_DUPLICATES packages)
    list(TRANSFORM stop_CHECKS PREPEND "--for ")
    list(JOIN missing "\n" missing)
    list(JOIN stop_CHECKS " " checks)
    list(JOIN packages " " packages)
    string(STRIP "${checks} ${packages}" arguments)
    message(FATAL_ERROR "exchange-demo: ${exchange_demo_needs} needs these, and this machine lacks "
        "them:\n${missing}\n${stop_NOTE}Install them all, as root:\n"
        "  scripts/install-packages ${arguments}\n")
endfunction()

# The generator's build program and the compiler the cache or CXX names.
# Without them configure cannot go on to look for the rest, so it stops
# here, with a command that brings every tool the build will ask for.
block()
    set(programs "")
    if(NOT CMAKE_MAKE_PROGRAM AND CMAKE_GENERATOR MATCHES "^Ninja")
        list(APPEND programs ninja ninja-build)
    elseif(NOT CMAKE_MAKE_PROGRAM AND CMAKE_GENERATOR STREQUAL "Unix Makefiles")
        list(APPEND programs make make)
    endif()
    # A toolchain file names its compiler and the packages it comes in; what
    # it sets goes no further than this block.
    if(CMAKE_TOOLCHAIN_FILE)
        include(${CMAKE_TOOLCHAIN_FILE})
    endif()
    set(compiler "${CMAKE_CXX_COMPILER}")
    if(NOT compiler AND DEFINED ENV{CXX})
        separate_arguments(compiler UNIX_COMMAND "$ENV{CXX}")
        list(POP_FRONT compiler compiler)
    endif()
    if(compiler)
        # Debian's clang++ comes in clang; g++ in g++.
        get_filename_component(name "${compiler}" NAME)
        string(REGEX REPLACE "^clang\\+\\+" "clang" package "${name}")
        if(EXCHANGE_DEMO_TOOLCHAIN_PACKAGES)
            string(JOIN " " package ${EXCHANGE_DEMO_TOOLCHAIN_PACKAGES})
        endif()
        list(APPEND programs "${compiler}" "${package}")
    endif()
    while(programs)
        list(POP_FRONT programs program package)
        unset(found)
        find_program(found "${program}" NO_CACHE)
        if(NOT found)
            separate_arguments(package UNIX_COMMAND "${package}")
            exchange_demo_missing("${program}" ${package})
        endif()
    endwhile()
    string(CONCAT note "Configure needs these before it can look for the rest; "
        "the command below brings every tool ${exchange_demo_needs} uses.\n")
    exchange_demo_stop_if_missing(CHECKS ${exchange_demo_checks} NOTE "${note}")
endblock()
