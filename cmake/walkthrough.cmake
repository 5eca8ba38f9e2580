# SPDX-License-Identifier: MIT
#
# The walkthrough page: this debug build of the program traced under gdb,
# the program built again for WebAssembly (WASI), and both put into one HTML
# file with the page's styles and scripts. Developer mode only, in a Debug
# build, since an optimised program has no trace worth showing.
# Reads: exchange_demo_require (developer.cmake). Defines the targets
# walkthrough (the page and the trace) and walkthrough-driver (the pinned
# browser driver the tests use), and the variables
#   exchange_demo_walkthrough_page, exchange_demo_walkthrough_trace,
#   exchange_demo_walkthrough_module, exchange_demo_walkthrough_node_modules

include(ExternalProject)

if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    message(FATAL_ERROR "exchange-demo: the walkthrough traces a Debug build "
        "(cmake --preset walkthrough), not ${CMAKE_BUILD_TYPE}")
endif()

exchange_demo_require(GDB_PROGRAM gdb gdb)
exchange_demo_require(CHROMIUM_PROGRAM chromium chromium)
exchange_demo_require(NODE_PROGRAM node nodejs)
exchange_demo_require(NPM_PROGRAM npm npm)
exchange_demo_require(PDFTOTEXT_PROGRAM pdftotext poppler-utils)
exchange_demo_require(WASM_CLANG_PROGRAM clang++-14 clang-14)
exchange_demo_require(WASM_LD_PROGRAM wasm-ld-14 lld-14)
exchange_demo_require(WASM_AR_PROGRAM llvm-ar-14 llvm-14)
if(NOT EXISTS /usr/lib/wasm32-wasi/libc.a OR NOT EXISTS /usr/lib/wasm32-wasi/libc++.a)
    message(FATAL_ERROR "exchange-demo: the walkthrough needs the WASI C and C++ libraries; "
        "install the Debian packages wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 "
        "libclang-rt-14-dev-wasm32")
endif()

set(source ${PROJECT_SOURCE_DIR}/walkthrough)
set(exchange_demo_walkthrough_page ${PROJECT_BINARY_DIR}/exchange-demo-walkthrough.html)
set(exchange_demo_walkthrough_trace ${PROJECT_BINARY_DIR}/exchange-demo-trace.json)
set(wasm_dir ${PROJECT_BINARY_DIR}/walkthrough-wasm32-wasi)
set(exchange_demo_walkthrough_module ${wasm_dir}/exchange-demo.wasm)
set(exchange_demo_walkthrough_node_modules ${PROJECT_BINARY_DIR}/walkthrough-driver/node_modules)

# The shipped WebAssembly program, from these same sources.
ExternalProject_Add(walkthrough-wasm
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${wasm_dir}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/wasm32-wasi.cmake
        -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target exchange-demo
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${exchange_demo_walkthrough_module}
    INSTALL_COMMAND "")

get_target_property(program_sources exchange-demo SOURCES)
get_target_property(library_sources exchange_values SOURCES)
list(TRANSFORM program_sources PREPEND ${PROJECT_SOURCE_DIR}/)
list(TRANSFORM library_sources PREPEND ${PROJECT_SOURCE_DIR}/)

add_custom_command(OUTPUT ${exchange_demo_walkthrough_trace}
    COMMAND ${PYTHON3_PROGRAM} ${source}/trace $<TARGET_FILE:exchange-demo>
        ${exchange_demo_walkthrough_trace}
    DEPENDS exchange-demo ${source}/trace ${source}/gdb_trace.py
        ${program_sources} ${library_sources}
    COMMENT "Tracing exchange-demo under gdb"
    VERBATIM)

add_custom_command(OUTPUT ${exchange_demo_walkthrough_page}
    COMMAND ${PYTHON3_PROGRAM} ${source}/build_page.py ${exchange_demo_walkthrough_trace}
        ${exchange_demo_walkthrough_module} ${exchange_demo_walkthrough_page}
    DEPENDS ${exchange_demo_walkthrough_trace} walkthrough-wasm ${exchange_demo_walkthrough_module}
        ${source}/build_page.py ${source}/page.html ${source}/page.css ${source}/page.js
        ${source}/wasi.js
    COMMENT "Building the walkthrough page"
    VERBATIM)
add_custom_target(walkthrough ALL DEPENDS ${exchange_demo_walkthrough_page})

# The browser driver for the tests, pinned by the lockfile, installed from
# the npm registry; the browser itself is Debian's chromium.
set(driver ${PROJECT_BINARY_DIR}/walkthrough-driver)
add_custom_command(OUTPUT ${driver}/node_modules/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${driver}
    COMMAND ${CMAKE_COMMAND} -E copy ${source}/package.json ${source}/package-lock.json ${driver}
    COMMAND ${NPM_PROGRAM} ci --prefix ${driver} --no-audit --no-fund --ignore-scripts
    DEPENDS ${source}/package.json ${source}/package-lock.json
    COMMENT "Installing the pinned browser driver"
    VERBATIM)
add_custom_target(walkthrough-driver ALL DEPENDS ${driver}/node_modules/.package-lock.json)
