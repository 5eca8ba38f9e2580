# SPDX-License-Identifier: MIT
#
# The release's LLVM version, from scripts/llvm-version, as the suffix
# Debian gives LLVM's versioned programs and packages: "-14" on Debian 12,
# "-19" on Debian 13. Where it cannot be told (no dpkg or apt, or no clang
# they know) the suffix is empty and the unversioned names are used.
# Included by the WASI toolchain file too, so it reads nothing of a project.
# Defines: exchange_demo_llvm (the suffix).

execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/llvm-version
    OUTPUT_VARIABLE exchange_demo_llvm OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR NOT exchange_demo_llvm)
    set(exchange_demo_llvm "")
else()
    set(exchange_demo_llvm "-${exchange_demo_llvm}")
endif()
unset(failed)
