# SPDX-License-Identifier: MIT
# Linux on aarch64, built with Debian's aarch64-linux-gnu-g++ and run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(exchange_demo_triplet aarch64-linux-gnu)
set(exchange_demo_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
