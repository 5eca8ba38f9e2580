# SPDX-License-Identifier: MIT
# Linux on riscv64, built with Debian's riscv64-linux-gnu-g++ and run under qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(exchange_demo_triplet riscv64-linux-gnu)
set(exchange_demo_qemu qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
