# SPDX-License-Identifier: MIT
#
# The walkthrough page: this debug build of the program traced under gdb,
# the program built again for WebAssembly (WASI), and both put into one HTML
# file with the page's styles and scripts. In a Debug build only, since an
# optimised program has no trace worth showing. Outside developer mode (a
# teacher's build) only the page's own tools are asked for: the tests'
# browser, node, npm and pdftotext, and the driver, come with developer mode.
# Beside it, each of the walkthrough's versions (walkthrough_versions.cmake),
# traced the same way. And the program and its versions built again for
# release, natively and for WebAssembly, so each trace can show what ships
# of its exchange_values.
# Reads: exchange_demo_require, exchange_demo_missing (tools.cmake), exchange_demo_options,
# EXCHANGE_DEMO_DEVELOPER, and EXCHANGE_DEMO_WALKTHROUGH_TRACES_ONLY: set by the
# tests that read the traces alone, for the traces without the release builds
# (so with nothing of what ships), and no page.
# Defines the targets walkthrough (the page and every trace), those of
# walkthrough_versions.cmake, those of scorm.cmake (the page packaged for
# course sites), walkthrough-release and walkthrough-wasm (what
# ships) and, in developer mode, walkthrough-driver (the pinned browser
# driver the tests use), and the variables
#   exchange_demo_walkthrough_page, exchange_demo_walkthrough_manifest (all
#   the page, the package and the tests know of the versions),
#   exchange_demo_walkthrough_trace (the
#   program's), exchange_demo_walkthrough_trace_NAME (each version's),
#   exchange_demo_walkthrough_module, exchange_demo_walkthrough_node_modules,
#   exchange_demo_walkthrough_shipped  the tracer's --shipped arguments for the program

include(ExternalProject)

if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    message(FATAL_ERROR "exchange-demo: the walkthrough traces a Debug build "
        "(cmake --preset teacher, or walkthrough), not ${CMAKE_BUILD_TYPE}")
endif()

# What the page needs: the tracer, the scripts that check the versions and
# build the page and its package, and the WASI toolchain for Run.
exchange_demo_require(PYTHON3_PROGRAM python3 python3)
exchange_demo_require(GDB_PROGRAM gdb gdb)
# Bundles and minifies the page's modules into its two scripts.
exchange_demo_require(ESBUILD_PROGRAM esbuild esbuild)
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
# What only the tests need: the browser that drives the page, node for its
# driver and npm to install it, and pdftotext to read the printed page.
if(EXCHANGE_DEMO_DEVELOPER)
    exchange_demo_require(CHROMIUM_PROGRAM chromium-headless-shell chromium-headless-shell)
    exchange_demo_require(NODE_PROGRAM node nodejs)
    exchange_demo_require(NPM_PROGRAM npm npm)
    exchange_demo_require(PDFTOTEXT_PROGRAM pdftotext poppler-utils)
endif()

set(source ${PROJECT_SOURCE_DIR}/walkthrough)
include(walkthrough_versions)
set(versions ${exchange_demo_walkthrough_versions})
set(exchange_demo_walkthrough_page ${PROJECT_BINARY_DIR}/exchange-demo-walkthrough.html)
set(exchange_demo_walkthrough_manifest ${PROJECT_BINARY_DIR}/exchange-demo-walkthrough-manifest.json)
set(exchange_demo_walkthrough_trace ${PROJECT_BINARY_DIR}/exchange-demo-trace.json)
foreach(name IN LISTS versions)
    set(exchange_demo_walkthrough_trace_${name} ${PROJECT_BINARY_DIR}/exchange-demo-${name}-trace.json)
endforeach()
set(wasm_dir ${PROJECT_BINARY_DIR}/walkthrough-wasm32-wasi)
set(release_dir ${PROJECT_BINARY_DIR}/walkthrough-release)
set(exchange_demo_walkthrough_module ${wasm_dir}/exchange-demo.wasm)
set(exchange_demo_walkthrough_node_modules ${PROJECT_BINARY_DIR}/walkthrough-driver/node_modules)

# What each release build makes: the program, its library (which names the
# routine the stripped module drops), and each version's two.
set(release_targets exchange-demo)
set(wasm_byproducts ${exchange_demo_walkthrough_module} ${wasm_dir}/libexchange_values.a)
set(release_byproducts ${release_dir}/exchange-demo)
foreach(name IN LISTS versions)
    list(APPEND release_targets walkthrough-${name})
    list(APPEND wasm_byproducts ${wasm_dir}/walkthrough-${name}.wasm ${wasm_dir}/libwalkthrough-${name}-routine.a)
    list(APPEND release_byproducts ${release_dir}/walkthrough-${name})
endforeach()

# A Release build of these same sources, of the program and the versions
# alone.
list(JOIN exchange_demo_walkthrough_given "|" teachers)
function(walkthrough_release name dir)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "CMAKE_ARGS;BUILD_BYPRODUCTS")
    ExternalProject_Add(${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${dir}
        LIST_SEPARATOR |
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DEXCHANGE_DEMO_WALKTHROUGH_RELEASE=ON
            -DPYTHON3_PROGRAM=${PYTHON3_PROGRAM}
            # The built-in versions are found there again.
            -DEXCHANGE_DEMO_WALKTHROUGH_VERSIONS=${teachers}
            ${arg_CMAKE_ARGS}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${release_targets}
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${arg_BUILD_BYPRODUCTS}
        INSTALL_COMMAND "")
endfunction()

# The shipped WebAssembly program, and the program as it ships on this
# machine, with this build's compiler.
set(releases "")
if(NOT EXCHANGE_DEMO_WALKTHROUGH_TRACES_ONLY)
    walkthrough_release(walkthrough-wasm ${wasm_dir}
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/wasm32-wasi.cmake
        BUILD_BYPRODUCTS ${wasm_byproducts})
    walkthrough_release(walkthrough-release ${release_dir}
        CMAKE_ARGS -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        BUILD_BYPRODUCTS ${release_byproducts})
    set(releases walkthrough-release walkthrough-wasm)
endif()

# The tracer's --shipped arguments: exchange_values as each release ships
# it, none where nothing is released.
function(walkthrough_shipped variable program module library)
    if(releases)
        set(${variable} --shipped ${CMAKE_LIBRARY_ARCHITECTURE} ${program}
            --shipped wasm32-wasi ${module} ${library} PARENT_SCOPE)
    else()
        set(${variable} "" PARENT_SCOPE)
    endif()
endfunction()
walkthrough_shipped(exchange_demo_walkthrough_shipped ${release_dir}/exchange-demo
    ${exchange_demo_walkthrough_module} ${wasm_dir}/libexchange_values.a)

# Each trace depends on the program's sources, which it embeds, and on what
# ships of it. ROOTS, the tracer's: where the sources are. FOLDER, the
# version's, which the tracer names when its program will not be traced.
function(walkthrough_trace program output roots)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "FOLDER" "SOURCES;SHIPPED")
    set(released ${arg_SHIPPED})
    list(FILTER released INCLUDE REGEX "^/")
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E env LLVM_OBJDUMP=${LLVM_OBJDUMP_PROGRAM}
            ${PYTHON3_PROGRAM} ${source}/trace $<TARGET_FILE:${program}> ${output} ${roots}
            --folder ${arg_FOLDER} ${arg_SHIPPED}
        DEPENDS ${program} ${releases} ${released} ${source}/trace ${source}/gdb_trace.py
            ${source}/shipped.py ${arg_SOURCES}
        COMMENT "Tracing ${program} under gdb"
        VERBATIM)
endfunction()

get_target_property(sources exchange-demo SOURCES)
get_target_property(library_sources exchange_values SOURCES)
list(APPEND sources ${library_sources})
list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/ REGEX "^[^/]")
walkthrough_trace(exchange-demo ${exchange_demo_walkthrough_trace} ${PROJECT_SOURCE_DIR}
    FOLDER ${exchange_demo_walkthrough_program_folder}
    SOURCES ${sources} SHIPPED ${exchange_demo_walkthrough_shipped})
set(traces ${exchange_demo_walkthrough_trace})
set(page_versions --version ${exchange_demo_walkthrough_program_folder} ${exchange_demo_walkthrough_trace}
    ${exchange_demo_walkthrough_module})
set(page_inputs ${exchange_demo_walkthrough_program_folder}/version.json)
foreach(name folder IN ZIP_LISTS versions exchange_demo_walkthrough_folders)
    set(trace ${exchange_demo_walkthrough_trace_${name}})
    walkthrough_shipped(shipped ${release_dir}/walkthrough-${name} ${wasm_dir}/walkthrough-${name}.wasm
        ${wasm_dir}/libwalkthrough-${name}-routine.a)
    walkthrough_trace(walkthrough-${name} ${trace} ${exchange_demo_walkthrough_roots_${name}}
        FOLDER ${folder}
        SOURCES ${folder}/exchange_values.cpp ${folder}/exchange_values.hpp
            ${PROJECT_BINARY_DIR}/walkthrough/versions/${name}/main.cpp
        SHIPPED ${shipped})
    list(APPEND traces ${trace})
    list(APPEND page_versions --version ${folder} ${trace} ${wasm_dir}/walkthrough-${name}.wasm)
    list(APPEND page_inputs ${folder}/version.json)
    # What the compiler said of a teacher's version, written as it builds.
    if(exchange_demo_walkthrough_warnings_${name})
        foreach(said IN LISTS exchange_demo_walkthrough_warnings_${name})
            list(APPEND page_versions --warnings ${said})
        endforeach()
        list(APPEND page_inputs walkthrough-${name})
    endif()
endforeach()

# The traces alone: the page's Run and its listings need what ships.
if(NOT releases)
    add_custom_target(walkthrough ALL DEPENDS ${traces})
    return()
endif()

file(GLOB messages CONFIGURE_DEPENDS ${source}/messages/*.json)
add_custom_command(OUTPUT ${exchange_demo_walkthrough_manifest}
    COMMAND ${PYTHON3_PROGRAM} ${source}/manifest.py ${exchange_demo_walkthrough_manifest} ${page_versions}
    DEPENDS ${page_inputs} ${source}/manifest.py ${source}/versions.py ${source}/catalogues.py ${messages}
    COMMENT "Writing the walkthrough's manifest"
    VERBATIM)
file(GLOB page_parts CONFIGURE_DEPENDS ${source}/page/*)
add_custom_command(OUTPUT ${exchange_demo_walkthrough_page}
    COMMAND ${CMAKE_COMMAND} -E env ESBUILD=${ESBUILD_PROGRAM}
        ${PYTHON3_PROGRAM} ${source}/build_page.py ${exchange_demo_walkthrough_manifest}
        ${exchange_demo_walkthrough_page}
    DEPENDS ${exchange_demo_walkthrough_manifest} ${traces} walkthrough-wasm ${wasm_byproducts}
        ${source}/build_page.py ${source}/catalogues.py ${messages} ${page_parts}
    COMMENT "Building the walkthrough page"
    VERBATIM)
add_custom_target(walkthrough ALL DEPENDS ${exchange_demo_walkthrough_page})
include(${CMAKE_CURRENT_LIST_DIR}/scorm.cmake)

# The browser driver for the tests, pinned by the lockfile, installed from
# the npm registry; the browser itself is Debian's chromium.
if(EXCHANGE_DEMO_DEVELOPER)
    set(driver ${PROJECT_BINARY_DIR}/walkthrough-driver)
    add_custom_command(OUTPUT ${driver}/node_modules/.package-lock.json
        COMMAND ${CMAKE_COMMAND} -E make_directory ${driver}
        COMMAND ${CMAKE_COMMAND} -E copy ${source}/package.json ${source}/package-lock.json ${driver}
        COMMAND ${NPM_PROGRAM} ci --prefix ${driver} --no-audit --no-fund --ignore-scripts
        DEPENDS ${source}/package.json ${source}/package-lock.json
        COMMENT "Installing the pinned browser driver"
        VERBATIM)
    add_custom_target(walkthrough-driver ALL DEPENDS ${driver}/node_modules/.package-lock.json)
endif()
