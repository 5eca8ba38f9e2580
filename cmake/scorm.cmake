# SPDX-License-Identifier: MIT
#
# The walkthrough page as a SCORM 1.2 package, for course sites: the page
# and its manifest in one zip, the same bytes from the same page.
# Reads: exchange_demo_walkthrough_page, exchange_demo_walkthrough_manifest
# (walkthrough.cmake), PYTHON3_PROGRAM.
# Defines the target walkthrough-scorm (built with all) and the variable
#   exchange_demo_walkthrough_scorm  the package

set(exchange_demo_walkthrough_scorm ${PROJECT_BINARY_DIR}/exchange-demo-walkthrough-scorm12.zip)
set(packager ${PROJECT_SOURCE_DIR}/walkthrough/scorm_package.py)
add_custom_command(OUTPUT ${exchange_demo_walkthrough_scorm}
    COMMAND ${PYTHON3_PROGRAM} ${packager} ${exchange_demo_walkthrough_manifest} ${exchange_demo_walkthrough_page}
        ${exchange_demo_walkthrough_scorm}
    DEPENDS ${exchange_demo_walkthrough_manifest} ${exchange_demo_walkthrough_page} ${packager}
    COMMENT "Packaging the walkthrough for course sites (SCORM 1.2)"
    VERBATIM)
add_custom_target(walkthrough-scorm ALL DEPENDS ${exchange_demo_walkthrough_scorm})
