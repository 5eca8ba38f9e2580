# SPDX-License-Identifier: MIT
#
# The same sources build the same bytes, wherever they are checked out and
# whenever. Reads: EXCHANGE_DEMO_RELEASE_EPOCH, SOURCE_DATE_EPOCH from the
# environment, git. Defines:
#   exchange_demo_source_date_epoch  file dates in packages: SOURCE_DATE_EPOCH
#                                    when set, else the last commit's time,
#                                    else the release date
#   exchange_demo_release_day        the release date as 2026-12-14
#   exchange_demo_release_rfc2822    the same as a Debian changelog writes it

set(exchange_demo_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT exchange_demo_source_date_epoch MATCHES "^[0-9]+$")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE exchange_demo_source_date_epoch
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
if(NOT exchange_demo_source_date_epoch MATCHES "^[0-9]+$")
    set(exchange_demo_source_date_epoch ${EXCHANGE_DEMO_RELEASE_EPOCH})
endif()

# string(TIMESTAMP) formats SOURCE_DATE_EPOCH, so the release date is
# written in both forms from the one number.
set(saved "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${EXCHANGE_DEMO_RELEASE_EPOCH})
string(TIMESTAMP exchange_demo_release_day "%Y-%m-%d" UTC)
string(TIMESTAMP exchange_demo_release_rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(saved STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
else()
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
endif()

# Build paths stay out of the objects, debug information included.
if(NOT MSVC)
    exchange_demo_use_flags(COMPILE
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
