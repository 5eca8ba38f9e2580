# SPDX-License-Identifier: MIT
#
# The walkthrough page: this debug build of the program traced under gdb,
# the program built again for WebAssembly (WASI), and both put into one HTML
# file with the page's styles and scripts. Developer mode only, in a Debug
# build, since an optimised program has no trace worth showing.
# Beside it, the same main linked with a by-value exchange_values: the
# common mistake, traced the same way, never installed or packaged; and the
# by-pointer variant (by_pointer.cmake), the C way. And a native Release
# build of these sources, so the traces can show what ships of
# exchange_values here and in the WebAssembly module, by reference and by
# pointer.
# Reads: exchange_demo_require, exchange_demo_missing (tools.cmake), exchange_demo_options.
# Defines the targets walkthrough (the page and the three traces), those of
# scorm.cmake (the page packaged for course sites),
# walkthrough-by-value (the mistake's program), those of by_pointer.cmake,
# walkthrough-release and
# walkthrough-wasm (what ships) and walkthrough-driver (the pinned browser
# driver the tests use), and the variables
#   exchange_demo_walkthrough_page, exchange_demo_walkthrough_trace,
#   exchange_demo_walkthrough_by_value_trace,
#   exchange_demo_walkthrough_by_pointer_trace, exchange_demo_walkthrough_module,
#   exchange_demo_walkthrough_node_modules,
#   exchange_demo_walkthrough_shipped  the tracer's --shipped arguments
#   exchange_demo_walkthrough_by_pointer_shipped  the same for the by-pointer variant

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
# The WASI toolchain's LLVM, the release's (cmake/llvm.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/llvm.cmake)
set(llvm ${exchange_demo_llvm})
exchange_demo_require(WASM_CLANG_PROGRAM clang++${llvm} clang${llvm})
exchange_demo_require(WASM_LD_PROGRAM wasm-ld${llvm} lld${llvm})
exchange_demo_require(WASM_AR_PROGRAM llvm-ar${llvm} llvm${llvm})
# Reads the WebAssembly module's code; the same LLVM as the wasm compiler.
exchange_demo_require(LLVM_OBJDUMP_PROGRAM llvm-objdump${llvm} llvm${llvm})
if(NOT EXISTS /usr/lib/wasm32-wasi/libc.a OR NOT EXISTS /usr/lib/wasm32-wasi/libc++.a)
    exchange_demo_missing("the WASI C and C++ libraries" wasi-libc libc++${llvm}-dev-wasm32
        libc++abi${llvm}-dev-wasm32 libclang-rt${llvm}-dev-wasm32)
endif()

set(source ${PROJECT_SOURCE_DIR}/walkthrough)
set(exchange_demo_walkthrough_page ${PROJECT_BINARY_DIR}/exchange-demo-walkthrough.html)
set(exchange_demo_walkthrough_trace ${PROJECT_BINARY_DIR}/exchange-demo-trace.json)
set(exchange_demo_walkthrough_by_value_trace ${PROJECT_BINARY_DIR}/exchange-demo-by-value-trace.json)
set(exchange_demo_walkthrough_by_pointer_trace ${PROJECT_BINARY_DIR}/exchange-demo-by-pointer-trace.json)
set(wasm_dir ${PROJECT_BINARY_DIR}/walkthrough-wasm32-wasi)
set(exchange_demo_walkthrough_module ${wasm_dir}/exchange-demo.wasm)
set(exchange_demo_walkthrough_node_modules ${PROJECT_BINARY_DIR}/walkthrough-driver/node_modules)

# A Release build of these same sources, of the program and the by-pointer
# variant alone.
function(walkthrough_release name dir)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "CMAKE_ARGS;BUILD_BYPRODUCTS")
    ExternalProject_Add(${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${dir}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DEXCHANGE_DEMO_WALKTHROUGH_BY_POINTER=ON ${arg_CMAKE_ARGS}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target exchange-demo walkthrough-by-pointer
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${arg_BUILD_BYPRODUCTS}
        INSTALL_COMMAND "")
endfunction()

# The shipped WebAssembly program. Its library keeps the names the
# stripped module drops.
set(wasm_library ${wasm_dir}/libexchange_values.a)
set(wasm_by_pointer_module ${wasm_dir}/walkthrough-by-pointer.wasm)
set(wasm_by_pointer_library ${wasm_dir}/libwalkthrough_by_pointer_values.a)
walkthrough_release(walkthrough-wasm ${wasm_dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/wasm32-wasi.cmake
    BUILD_BYPRODUCTS ${exchange_demo_walkthrough_module} ${wasm_library}
        ${wasm_by_pointer_module} ${wasm_by_pointer_library})

# The program as it ships on this machine, with this build's compiler.
set(release_program ${PROJECT_BINARY_DIR}/walkthrough-release/exchange-demo)
set(release_by_pointer ${PROJECT_BINARY_DIR}/walkthrough-release/walkthrough-by-pointer)
walkthrough_release(walkthrough-release ${PROJECT_BINARY_DIR}/walkthrough-release
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    BUILD_BYPRODUCTS ${release_program} ${release_by_pointer})

set(exchange_demo_walkthrough_shipped
    --shipped ${CMAKE_LIBRARY_ARCHITECTURE} ${release_program}
    --shipped wasm32-wasi ${exchange_demo_walkthrough_module} ${wasm_library})
set(exchange_demo_walkthrough_by_pointer_shipped
    --shipped ${CMAKE_LIBRARY_ARCHITECTURE} ${release_by_pointer}
    --shipped wasm32-wasi ${wasm_by_pointer_module} ${wasm_by_pointer_library})
set(releases walkthrough-release walkthrough-wasm)

# The mistake: src/main.cpp as it is, with the by-value declaration
# force-included under the real header's guard, so main calls the copy-taking
# routine. Same options and warnings as the program.
add_executable(walkthrough-by-value src/main.cpp ${source}/by_value/exchange_values.cpp)
target_compile_options(walkthrough-by-value PRIVATE -include ${source}/by_value/exchange_values.hpp)
target_include_directories(walkthrough-by-value PRIVATE ${source}/by_value)
target_compile_features(walkthrough-by-value PRIVATE cxx_std_17)
target_link_libraries(walkthrough-by-value PRIVATE exchange_demo_options)

include(by_pointer)

# Each trace depends on the program's sources, which it embeds.
set(traces)
foreach(program IN ITEMS exchange-demo walkthrough-by-value walkthrough-by-pointer)
    get_target_property(sources ${program} SOURCES)
    # Where the traced sources are: the project, and for the by-pointer
    # variant the build too, which holds its derived main.
    set(roots)
    if(program STREQUAL "exchange-demo")
        get_target_property(library_sources exchange_values SOURCES)
        list(APPEND sources ${library_sources})
        set(output ${exchange_demo_walkthrough_trace})
        set(shipped ${exchange_demo_walkthrough_shipped})
        set(depends ${releases} ${release_program} ${exchange_demo_walkthrough_module} ${wasm_library})
    elseif(program STREQUAL "walkthrough-by-pointer")
        get_target_property(library_sources walkthrough_by_pointer_values SOURCES)
        list(APPEND sources ${library_sources} ${source}/by_pointer/exchange_values.hpp)
        set(output ${exchange_demo_walkthrough_by_pointer_trace})
        set(shipped ${exchange_demo_walkthrough_by_pointer_shipped})
        set(depends ${releases} ${release_by_pointer} ${wasm_by_pointer_module} ${wasm_by_pointer_library})
        set(roots "${PROJECT_BINARY_DIR}:${PROJECT_SOURCE_DIR}")
    else()
        list(APPEND sources ${source}/by_value/exchange_values.hpp)
        set(output ${exchange_demo_walkthrough_by_value_trace})
        # Never shipped, so nothing of it to show.
        set(shipped)
        set(depends)
    endif()
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/ REGEX "^[^/]")
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E env LLVM_OBJDUMP=${LLVM_OBJDUMP_PROGRAM}
            ${PYTHON3_PROGRAM} ${source}/trace $<TARGET_FILE:${program}> ${output} ${roots} ${shipped}
        DEPENDS ${program} ${depends} ${source}/trace ${source}/gdb_trace.py ${source}/shipped.py
            ${sources}
        COMMENT "Tracing ${program} under gdb"
        VERBATIM)
    list(APPEND traces ${output})
endforeach()

file(GLOB page_parts CONFIGURE_DEPENDS ${source}/page/* ${source}/messages/*.json)
add_custom_command(OUTPUT ${exchange_demo_walkthrough_page}
    COMMAND ${PYTHON3_PROGRAM} ${source}/build_page.py ${traces}
        ${exchange_demo_walkthrough_module} ${exchange_demo_walkthrough_page}
    DEPENDS ${traces} walkthrough-wasm ${exchange_demo_walkthrough_module}
        ${source}/build_page.py ${source}/catalogues.py ${page_parts}
    COMMENT "Building the walkthrough page"
    VERBATIM)
add_custom_target(walkthrough ALL DEPENDS ${exchange_demo_walkthrough_page})
include(${CMAKE_CURRENT_LIST_DIR}/scorm.cmake)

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
