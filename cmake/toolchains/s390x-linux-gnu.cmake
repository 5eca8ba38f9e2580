# SPDX-License-Identifier: MIT
# Linux on s390x, built with Debian's s390x-linux-gnu-g++ and run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(exchange_demo_triplet s390x-linux-gnu)
set(exchange_demo_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
