# SPDX-License-Identifier: MIT
#
# The walkthrough's third version: the same main calling an exchange_values
# that takes two pointers, the C way. Its main is src/main.cpp with only the
# call changed to pass &x and &y, derived when the build runs, so it cannot
# drift and keeps every line number. Built by the walkthrough's Debug build
# to be traced and by its release builds to show what ships; never installed
# or packaged. Same options and warnings as the program.
# Reads: exchange_demo_options, exchange_demo_link_program (linkage.cmake).
# Defines the targets walkthrough-by-pointer (the program) and
# walkthrough_by_pointer_values (its routine, a library as the real one is:
# it names the routine a stripped module does not), and the variable
#   exchange_demo_by_pointer_main  the derived main

set(by_pointer ${PROJECT_SOURCE_DIR}/walkthrough/by_pointer)
set(exchange_demo_by_pointer_main ${PROJECT_BINARY_DIR}/walkthrough/by_pointer/main.cpp)
add_custom_command(OUTPUT ${exchange_demo_by_pointer_main}
    COMMAND ${CMAKE_COMMAND} -D INPUT=${PROJECT_SOURCE_DIR}/src/main.cpp
        -D OUTPUT=${exchange_demo_by_pointer_main} -P ${by_pointer}/derive_main.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/src/main.cpp ${by_pointer}/derive_main.cmake
    COMMENT "Deriving the by-pointer main from src/main.cpp"
    VERBATIM)

add_library(walkthrough_by_pointer_values STATIC
    ${by_pointer}/exchange_values.cpp ${by_pointer}/exchange_values.hpp)
target_include_directories(walkthrough_by_pointer_values PUBLIC ${by_pointer})
target_compile_features(walkthrough_by_pointer_values PUBLIC cxx_std_17)
target_link_libraries(walkthrough_by_pointer_values PUBLIC exchange_demo_options)
set_target_properties(walkthrough_by_pointer_values PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The pointer-taking declaration force-included under the real header's
# guard, as the by-value variant does.
add_executable(walkthrough-by-pointer ${exchange_demo_by_pointer_main})
target_compile_options(walkthrough-by-pointer PRIVATE -include ${by_pointer}/exchange_values.hpp)
target_link_libraries(walkthrough-by-pointer PRIVATE walkthrough_by_pointer_values)
exchange_demo_link_program(walkthrough-by-pointer)
