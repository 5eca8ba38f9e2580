# SPDX-License-Identifier: MIT
#
# Run by cpack on each package it has made. cpack gives the members of a
# Debian package (an ar archive) the modes of the files it wrote them from,
# which follow the umask; dpkg-deb writes 100644. The mode fields are patched
# in place so that the package does not depend on the umask.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE "${package}" package_size)
    # After the 8-byte magic, each member is a 60-byte header (its mode at
    # 40, its size at 48) and its data, padded to an even length.
    set(offset 8)
    while(offset LESS package_size)
        file(READ "${package}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: not an ar archive at byte ${offset}")
        endif()
        math(EXPR mode_offset "${offset} + 40")
        execute_process(
            COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
                sh "${package}" ${mode_offset}
            RESULT_VARIABLE patched)
        if(NOT patched EQUAL 0)
            message(FATAL_ERROR "${package}: could not set the mode of a member")
        endif()
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endforeach()
