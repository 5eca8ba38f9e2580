# SPDX-License-Identifier: MIT
# Linux on i686, built with Debian's i686-linux-gnu-g++ and run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(exchange_demo_triplet i686-linux-gnu)
set(exchange_demo_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
