# SPDX-License-Identifier: MIT
#
# The walkthrough's versions, each a folder (see walkthrough/versions.py):
# the program's own first, then the others under walkthrough/versions/ by
# name, then a teacher's, in the order EXCHANGE_DEMO_WALKTHROUGH_VERSIONS
# gives them.
# Every folder is checked when the build is configured, so a bad one stops
# it, named, before anything is built; a label or summary missing one of
# the page's languages is a warning. Each version's program is the real
# main with its call made the version's, derived when the build runs so it
# cannot drift and keeps every line number, linked with the folder's
# exchange_values. Built by the walkthrough's Debug build to be traced and by
# its release builds to show what ships; never installed or packaged. Same
# options and warnings as the program, but a teacher's version is built on
# through its warnings: what the compiler says of a teacher's slip is part
# of the lesson, and the page shows it. The built-in ones keep them errors.
# Reads: EXCHANGE_DEMO_WALKTHROUGH_VERSIONS, PYTHON3_PROGRAM,
# exchange_demo_options, exchange_demo_link_program (linkage.cmake).
# Defines, for each version NAME but the program's, the targets
# walkthrough-NAME (its program) and walkthrough-NAME-routine (its
# exchange_values, a library as the real one is: it names the routine a
# stripped module does not), and the variables
#   exchange_demo_walkthrough_program   the program's own version's name
#   exchange_demo_walkthrough_program_folder  and its folder
#   exchange_demo_walkthrough_versions  the others' names, in the switch's order
#   exchange_demo_walkthrough_folders   their folders, in the same order
#   exchange_demo_walkthrough_given     the teacher's folders alone
#   exchange_demo_walkthrough_roots_NAME  the tracer's ROOT for its sources
#   exchange_demo_walkthrough_warnings_NAME  for a teacher's version, the files
#       that hold what the compiler said of its routine and of its main

set(EXCHANGE_DEMO_WALKTHROUGH_VERSIONS "" CACHE STRING
    "The walkthrough's further versions: folders, ;-separated, shown in this order after the built-in ones")

set(script ${PROJECT_SOURCE_DIR}/walkthrough/versions.py)
set(main ${PROJECT_SOURCE_DIR}/src/main.cpp)
file(GLOB built_in LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/walkthrough/versions/*)
list(SORT built_in)
# A relative path is taken from the project, as a preset's would be.
set(exchange_demo_walkthrough_given)
foreach(folder IN LISTS EXCHANGE_DEMO_WALKTHROUGH_VERSIONS)
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    list(APPEND exchange_demo_walkthrough_given "${folder}")
endforeach()
set(exchange_demo_walkthrough_folders ${built_in} ${exchange_demo_walkthrough_given})

# Without python3 there is nothing to check with: developer mode names it
# among the missing tools and stops once it has looked for them all. The
# check gives the folders in the page's order, the program's first.
set(exchange_demo_walkthrough_program)
set(exchange_demo_walkthrough_program_folder)
if(PYTHON3_PROGRAM)
    execute_process(COMMAND ${PYTHON3_PROGRAM} ${script} check ${main} ${exchange_demo_walkthrough_folders}
        RESULT_VARIABLE status OUTPUT_VARIABLE ordered ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        string(STRIP "${error}" error)
        message(FATAL_ERROR "${error}")
    endif()
    # A label or summary some page shows in another language: said, and
    # the build goes on. Once, not again in the release builds.
    if(NOT EXCHANGE_DEMO_WALKTHROUGH_RELEASE)
        string(REGEX MATCHALL "[^\n]+" gaps "${error}")
        foreach(gap IN LISTS gaps)
            message(WARNING "${gap}")
        endforeach()
    endif()
    string(STRIP "${ordered}" ordered)
    string(REPLACE "\n" ";" ordered "${ordered}")
    list(POP_FRONT ordered exchange_demo_walkthrough_program_folder)
    get_filename_component(exchange_demo_walkthrough_program ${exchange_demo_walkthrough_program_folder} NAME)
    set(exchange_demo_walkthrough_folders ${ordered})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${exchange_demo_walkthrough_program_folder}/version.json)
endif()

# A teacher's warnings, not errors: also one that exchange_demo_options
# makes an error by name, and one a packager's flags make.
add_library(exchange_demo_walkthrough_shown INTERFACE)
if(NOT MSVC)
    get_target_property(options exchange_demo_options INTERFACE_COMPILE_OPTIONS)
    list(FILTER options INCLUDE REGEX "^-Werror=")
    list(TRANSFORM options REPLACE "^-Werror=" "-Wno-error=")
    target_compile_options(exchange_demo_walkthrough_shown INTERFACE -Wno-error ${options})
endif()

set(exchange_demo_walkthrough_versions)
foreach(folder IN LISTS exchange_demo_walkthrough_folders)
    get_filename_component(name ${folder} NAME)
    list(APPEND exchange_demo_walkthrough_versions ${name})
    # What the check read, so a changed folder is checked again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/version.json)

    set(derived ${PROJECT_BINARY_DIR}/walkthrough/versions/${name}/main.cpp)
    add_custom_command(OUTPUT ${derived}
        COMMAND ${PYTHON3_PROGRAM} ${script} derive ${main} ${folder} ${derived}
        DEPENDS ${main} ${folder}/version.json ${script}
        COMMENT "Deriving the ${name} main from src/main.cpp"
        VERBATIM)

    set(routine walkthrough-${name}-routine)
    add_library(${routine} STATIC ${folder}/exchange_values.cpp ${folder}/exchange_values.hpp)
    target_include_directories(${routine} PUBLIC ${folder})
    target_compile_features(${routine} PUBLIC cxx_std_17)
    target_link_libraries(${routine} PUBLIC exchange_demo_options)
    set_target_properties(${routine} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    # The derived main includes the folder's header, as the real one does
    # the real header.
    add_executable(walkthrough-${name} ${derived})
    target_link_libraries(walkthrough-${name} PRIVATE ${routine})
    exchange_demo_link_program(walkthrough-${name})

    # Sources are traced by their paths relative to a root: those in the
    # project and this build already are (reproducible.cmake); a folder from
    # elsewhere is named by the version, under its parent.
    set(roots "${PROJECT_BINARY_DIR}:${PROJECT_SOURCE_DIR}")
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${folder} in_source)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${folder} in_build)
    if(NOT in_source AND NOT in_build)
        target_compile_options(${routine} PRIVATE "-ffile-prefix-map=${folder}=${name}")
        get_filename_component(parent ${folder} DIRECTORY)
        string(APPEND roots ":${parent}")
    endif()
    set(exchange_demo_walkthrough_roots_${name} ${roots})

    set(exchange_demo_walkthrough_warnings_${name})
    if(NOT folder IN_LIST built_in)
        set(targets ${routine} walkthrough-${name})
        set_target_properties(${targets} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
        # After exchange_demo_options on the line, so its -Werror=X too.
        foreach(target IN LISTS targets)
            target_link_libraries(${target} PRIVATE exchange_demo_walkthrough_shown)
        endforeach()
        # The traced build keeps what the compiler says of each source.
        if(NOT EXCHANGE_DEMO_WALKTHROUGH_RELEASE)
            set(said ${PROJECT_BINARY_DIR}/walkthrough/versions/${name})
            set(exchange_demo_walkthrough_warnings_${name} ${said}/routine-warnings.txt ${said}/main-warnings.txt)
            foreach(target file IN ZIP_LISTS targets exchange_demo_walkthrough_warnings_${name})
                set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                    ${PYTHON3_PROGRAM} ${PROJECT_SOURCE_DIR}/walkthrough/compiled.py ${file} ${folder} ${roots})
            endforeach()
        endif()
    endif()
endforeach()
