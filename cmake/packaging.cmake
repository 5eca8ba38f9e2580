# SPDX-License-Identifier: MIT
#
# Install rules and packages: a Debian package and a tarball on Linux, a ZIP
# on Windows, a tarball for WASI. Every package is reproducible: fixed
# permissions, and file dates from SOURCE_DATE_EPOCH, which defaults to the
# last commit's time.

include(GNUInstallDirs)

set(EXCHANGE_DEMO_MAINTAINER "The exchange-demo maintainers <maintainers@exchange-demo.example>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(exchange_demo_file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS exchange-demo
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program
    PERMISSIONS ${exchange_demo_file_permissions}
        OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

configure_file(man/exchange-demo.1.in man/exchange-demo.1 @ONLY)
set(exchange_demo_man ${PROJECT_BINARY_DIR}/man/exchange-demo.1)

if(WIN32)
    # No man on Windows: the page goes along as plain text where it can be
    # rendered here, and as its source otherwise.
    find_program(GROFF_PROGRAM groff)
    if(GROFF_PROGRAM)
        add_custom_command(OUTPUT man/exchange-demo.txt
            COMMAND ${GROFF_PROGRAM} -t -man -Tascii -P-cbou ${exchange_demo_man}
                > man/exchange-demo.txt
            DEPENDS ${exchange_demo_man})
        add_custom_target(exchange-demo-manual ALL DEPENDS man/exchange-demo.txt)
        set(exchange_demo_man ${PROJECT_BINARY_DIR}/man/exchange-demo.txt)
    endif()
    install(FILES ${exchange_demo_man} README.md LICENSE
        DESTINATION . COMPONENT program PERMISSIONS ${exchange_demo_file_permissions})
    set(CPACK_GENERATOR ZIP)
elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
    # A module for any WASI runtime: the program and its licence.
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT licence PERMISSIONS ${exchange_demo_file_permissions})
    set(CPACK_GENERATOR TGZ)
else()
    # gzip -n keeps name and date out of the file, so it is reproducible.
    find_program(GZIP_PROGRAM gzip)
    if(GZIP_PROGRAM)
        add_custom_command(OUTPUT man/exchange-demo.1.gz
            COMMAND ${GZIP_PROGRAM} -9nc ${exchange_demo_man} > man/exchange-demo.1.gz
            DEPENDS ${exchange_demo_man})
        add_custom_target(exchange-demo-manual ALL DEPENDS man/exchange-demo.1.gz)
        set(exchange_demo_man ${PROJECT_BINARY_DIR}/man/exchange-demo.1.gz)
    endif()
    install(FILES ${exchange_demo_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT program PERMISSIONS ${exchange_demo_file_permissions})
    install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT program PERMISSIONS ${exchange_demo_file_permissions})
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT licence PERMISSIONS ${exchange_demo_file_permissions})

    # What Debian asks of a package: its licence in machine-readable form, a
    # compressed changelog, and the one lintian override with its reason.
    configure_file(packaging/copyright packaging/copyright @ONLY)
    configure_file(packaging/changelog.in packaging/changelog @ONLY)
    if(GZIP_PROGRAM)
        add_custom_command(OUTPUT packaging/changelog.gz
            COMMAND ${GZIP_PROGRAM} -9nc packaging/changelog > packaging/changelog.gz
            DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
        add_custom_target(exchange-demo-changelog ALL DEPENDS packaging/changelog.gz)
        install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL
            PERMISSIONS ${exchange_demo_file_permissions})
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL
        PERMISSIONS ${exchange_demo_file_permissions})
    # Only a static PIE draws the tag the override is for.
    if(EXCHANGE_DEMO_LINK_STATIC)
        install(FILES packaging/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME exchange-demo COMPONENT debian EXCLUDE_FROM_ALL
            CONFIGURATIONS Release RelWithDebInfo MinSizeRel
            PERMISSIONS ${exchange_demo_file_permissions})
    endif()
    set(CPACK_GENERATOR DEB TGZ)
endif()

# ---------------------------------------------------------------------------
# Reproducible dates: SOURCE_DATE_EPOCH when set, else the last commit's time,
# else a fixed date. CPack reads it when it runs, so it goes into the
# per-package settings below.
# ---------------------------------------------------------------------------

set(EXCHANGE_DEMO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(EXCHANGE_DEMO_SOURCE_DATE_EPOCH STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE EXCHANGE_DEMO_SOURCE_DATE_EPOCH
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
if(NOT EXCHANGE_DEMO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(EXCHANGE_DEMO_SOURCE_DATE_EPOCH 1797206400) # 2026-12-14, the first release
endif()

# ---------------------------------------------------------------------------
# CPack
# ---------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME exchange-demo)
set(CPACK_PACKAGE_VENDOR "The exchange-demo authors")
set(CPACK_PACKAGE_CONTACT "${EXCHANGE_DEMO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
exchange-demo shows what passing by reference means in C++. It sets two
integers to 3 and 4 and prints them, hands both to a routine that takes
them by reference and exchanges them with three plain copies, and prints
them again: the caller's own variables have changed.

It writes exactly two lines, "3 4" and then "4 3", each flushed as soon as
it is written, and exits 0. If standard output cannot be written, it still
attempts both lines, says why on standard error and exits 1.]])
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/normalise-permissions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb-member-modes.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackPerGenerator.cmake)
configure_file(packaging/cpack-per-generator.cmake.in CPackPerGenerator.cmake @ONLY)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING)
    # dpkg does not know the target's libraries, so the architecture and, for
    # a dynamic link, the dependencies are named here.
    set(exchange_demo_deb_arch_aarch64 arm64)
    set(exchange_demo_deb_arch_i686 i386)
    set(exchange_demo_deb_arch_i386 i386)
    set(exchange_demo_deb_arch_s390x s390x)
    set(exchange_demo_deb_arch_x86_64 amd64)
    set(exchange_demo_deb_arch_armv7l armhf)
    set(exchange_demo_deb_arch_ppc64le ppc64el)
    set(exchange_demo_deb_arch_riscv64 riscv64)
    if(DEFINED exchange_demo_deb_arch_${CMAKE_SYSTEM_PROCESSOR})
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${exchange_demo_deb_arch_${CMAKE_SYSTEM_PROCESSOR}})
    endif()
    if(NOT EXCHANGE_DEMO_LINK_STATIC)
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
    endif()
else()
    # Read off the binary itself: none for a static link, the real ones otherwise.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
