# SPDX-License-Identifier: MIT
#
# Install rules, in three components: program (the program, its manual page
# and README), licence (the licence file, for the archives) and debian (what
# only the Debian package carries). Permissions are explicit, so nothing
# follows the umask. Reads: exchange_demo_format, exchange_demo_linux,
# exchange_demo_link_static, exchange_demo_release_day,
# exchange_demo_release_rfc2822, EXCHANGE_DEMO_MAINTAINER.

include(GNUInstallDirs)

set(file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS exchange-demo
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program
    PERMISSIONS ${file_permissions} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

configure_file(man/exchange-demo.1.in man/exchange-demo.1 @ONLY)
set(man_page ${PROJECT_BINARY_DIR}/man/exchange-demo.1)

if(exchange_demo_format STREQUAL "pe")
    # No man on Windows: the page goes along as plain text where groff can
    # render it here, and as its source otherwise.
    find_program(GROFF_PROGRAM groff)
    if(GROFF_PROGRAM)
        add_custom_command(OUTPUT man/exchange-demo.txt
            COMMAND ${GROFF_PROGRAM} -t -man -Tascii -P-cbou ${man_page} > man/exchange-demo.txt
            DEPENDS ${man_page})
        add_custom_target(exchange-demo-manual ALL DEPENDS man/exchange-demo.txt)
        set(man_page ${PROJECT_BINARY_DIR}/man/exchange-demo.txt)
    endif()
    install(FILES ${man_page} README.md LICENSE
        DESTINATION . COMPONENT program PERMISSIONS ${file_permissions})
    return()
endif()

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT licence PERMISSIONS ${file_permissions})
if(exchange_demo_format STREQUAL "wasm")
    # A module for any WASI runtime: the program and its licence.
    return()
endif()

# gzip -n keeps name and date out of the file, so it is reproducible.
function(exchange_demo_gzip input output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP_PROGRAM} -9nc ${input} > ${output}
        DEPENDS ${input})
    get_filename_component(name ${output} NAME)
    add_custom_target(${name} ALL DEPENDS ${output})
endfunction()

find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
    exchange_demo_gzip(${man_page} ${PROJECT_BINARY_DIR}/man/exchange-demo.1.gz)
    set(man_page ${PROJECT_BINARY_DIR}/man/exchange-demo.1.gz)
endif()
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT program PERMISSIONS ${file_permissions})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT program PERMISSIONS ${file_permissions})

if(NOT exchange_demo_linux)
    return()
endif()

# What Debian asks of a package: its licence in machine-readable form, a
# compressed changelog, and the one lintian override with its reason.
configure_file(packaging/copyright packaging/copyright @ONLY)
configure_file(packaging/changelog.in packaging/changelog @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL
    PERMISSIONS ${file_permissions})
if(GZIP_PROGRAM)
    exchange_demo_gzip(${PROJECT_BINARY_DIR}/packaging/changelog
        ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL
        PERMISSIONS ${file_permissions})
endif()
# Only a static PIE draws the tag the override is for.
if(exchange_demo_link_static)
    install(FILES packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME exchange-demo COMPONENT debian EXCLUDE_FROM_ALL
        CONFIGURATIONS Release RelWithDebInfo MinSizeRel
        PERMISSIONS ${file_permissions})
endif()
