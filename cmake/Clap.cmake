# The CLAP plug-in, "VESKA2 Reverb.clap": the project's own wrapper (tools/clap) around the same
# shared code as the other formats, built beside them. JUCE 8 has no CLAP client. The CLAP headers
# (header-only C, MIT licence) come from Debian 13's qtractor source package, unpacked by
# scripts/fetch-clap.sh into .cache/clap; its note .cache/clap/VERSION, the CLAP version read from
# the headers, is the only place that version is written down.

set(_veska_clap_cache "${CMAKE_SOURCE_DIR}/.cache/clap")
if(NOT EXISTS "${_veska_clap_cache}/VERSION")
    message(FATAL_ERROR "No CLAP headers in ${_veska_clap_cache}: run scripts/setup.sh")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_veska_clap_cache}/VERSION")
file(STRINGS "${_veska_clap_cache}/VERSION" VESKA_CLAP_VERSION LIMIT_COUNT 1)
set(VESKA_CLAP_INCLUDE_DIR "${_veska_clap_cache}/${VESKA_CLAP_VERSION}/include")
if(NOT EXISTS "${VESKA_CLAP_INCLUDE_DIR}/clap/clap.h")
    message(FATAL_ERROR "CLAP ${VESKA_CLAP_VERSION} not found under ${_veska_clap_cache}: run scripts/setup.sh")
endif()
message(STATUS "CLAP ${VESKA_CLAP_VERSION} headers from Debian, in ${VESKA_CLAP_INCLUDE_DIR}")

# For the plug-in and for the tests' own CLAP host.
add_library(veska_clap_headers INTERFACE)
target_include_directories(veska_clap_headers SYSTEM INTERFACE "${VESKA_CLAP_INCLUDE_DIR}")

set(VESKA_CLAP_BUNDLE "VESKA2 Reverb.clap")
add_library(VESKA2Reverb_CLAP MODULE
    "${CMAKE_SOURCE_DIR}/tools/clap/Entry.cpp"
    "${CMAKE_SOURCE_DIR}/tools/clap/Plugin.cpp"
    "${CMAKE_SOURCE_DIR}/tools/clap/Extensions.cpp"
    "${CMAKE_SOURCE_DIR}/tools/clap/HostParameters.cpp"
    "${CMAKE_SOURCE_DIR}/tools/clap/HostEventLoop.cpp"
    "${CMAKE_SOURCE_DIR}/tools/clap/EditorWindow.cpp")
target_link_libraries(VESKA2Reverb_CLAP PRIVATE veska_shared veska_clap_headers veska_warnings)
# The id hosts know the plug-in by: the bundle id the other formats carry.
target_compile_definitions(VESKA2Reverb_CLAP PRIVATE "VESKA_CLAP_ID=\"$<TARGET_PROPERTY:VESKA2Reverb,JUCE_BUNDLE_ID>\"")
target_link_options(VESKA2Reverb_CLAP PRIVATE "LINKER:--no-undefined")
# A CLAP plug-in on Linux is one shared object named *.clap, put where the other formats' bundles are.
set_target_properties(VESKA2Reverb_CLAP PROPERTIES
    PREFIX ""
    OUTPUT_NAME "VESKA2 Reverb"
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/VESKA2Reverb_artefacts/$<CONFIG>/CLAP")
veska_export_only(VESKA2Reverb_CLAP clap_entry)
add_dependencies(VESKA2Reverb_All VESKA2Reverb_CLAP)
