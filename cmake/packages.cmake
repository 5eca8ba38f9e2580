# SPDX-License-Identifier: MIT
#
# Packages: a Debian package and a tarball for Linux, a ZIP for Windows, a
# tarball elsewhere. Every one is reproducible: fixed permissions, members
# in a fixed order, and file dates from exchange_demo_source_date_epoch.
# Reads: exchange_demo_format, exchange_demo_linux, exchange_demo_deb_arch,
# exchange_demo_link_static, exchange_demo_source_date_epoch,
# EXCHANGE_DEMO_MAINTAINER, and the install components (install.cmake).

if(exchange_demo_format STREQUAL "pe")
    set(CPACK_GENERATOR ZIP)
elseif(exchange_demo_linux)
    set(CPACK_GENERATOR DEB TGZ)
else()
    set(CPACK_GENERATOR TGZ)
endif()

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
set(CPACK_POST_BUILD_SCRIPTS
    ${PROJECT_SOURCE_DIR}/packaging/deb-member-modes.cmake
    ${PROJECT_SOURCE_DIR}/packaging/tarball-order.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackPerGenerator.cmake)
configure_file(packaging/cpack-per-generator.cmake.in CPackPerGenerator.cmake @ONLY)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(exchange_demo_deb_arch)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${exchange_demo_deb_arch})
endif()
if(NOT CMAKE_CROSSCOMPILING)
    # Read off the binary itself: none for a static link, the real ones otherwise.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(NOT exchange_demo_link_static)
    # dpkg-shlibdeps cannot read a foreign binary's libraries.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()

include(CPack)
