# SPDX-License-Identifier: MIT
#
# Run by cpack on each package it has made. cpack adds a tarball's members
# in the order the filesystem lists them, so the same files could pack
# differently on another filesystem. Each tarball is packed again here with
# its members sorted by name, one owner, one date and modes that ignore the
# umask.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.tar\\.gz$")
        continue()
    endif()
    set(work "${package}.members")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    execute_process(
        COMMAND sh -c [[
            set -e
            tar -xpzf "$1" -C "$2"
            cd "$2"
            tar --sort=name --format=ustar --owner=root:0 --group=root:0 --mode=u=rwX,go=rX \
                --mtime="@$SOURCE_DATE_EPOCH" -cf - -- * | gzip -9n >"$1.sorted"
            mv "$1.sorted" "$1"
        ]] sh "${package}" "${work}"
        RESULT_VARIABLE packed)
    file(REMOVE_RECURSE "${work}")
    if(NOT packed EQUAL 0)
        message(FATAL_ERROR "${package}: could not pack its members in order")
    endif()
endforeach()
