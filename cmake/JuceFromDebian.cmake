# JUCE 8 from Debian 13's source packages, unpacked by scripts/fetch-juce.sh into .cache/juce.
#
# The package's own JUCEConfig.cmake cannot be used here: it imports prebuilt juceaide and manifest
# helpers that need a newer C library than Debian 12 has. We include the two CMake modules that do
# the work, let JUCEUtils build the VST3 and LV2 manifest helpers from source, and point juceaide
# at a stub: none of the steps that would run it (binary data, JuceHeader, plists, icons) is used
# on Linux by this project.

# The version is whichever 8.0.x Debian served when scripts/fetch-juce.sh last ran; the script notes
# it in .cache/juce/VERSION, and that note is the only place it is written down.
set(_veska_juce_cache "${CMAKE_SOURCE_DIR}/.cache/juce")
if(EXISTS "${_veska_juce_cache}/VERSION")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_veska_juce_cache}/VERSION")
    file(STRINGS "${_veska_juce_cache}/VERSION" VESKA_JUCE_VERSION LIMIT_COUNT 1)
else()
    # A cache unpacked before the version was noted down: the newest 8.0 in it.
    file(GLOB _veska_juce_versions LIST_DIRECTORIES TRUE RELATIVE "${_veska_juce_cache}" "${_veska_juce_cache}/8.0.*")
    list(FILTER _veska_juce_versions EXCLUDE REGEX "\\.partial$")
    list(SORT _veska_juce_versions COMPARE NATURAL ORDER DESCENDING)
    set(VESKA_JUCE_VERSION "")
    if(_veska_juce_versions)
        list(GET _veska_juce_versions 0 VESKA_JUCE_VERSION)
    endif()
endif()
if(NOT VESKA_JUCE_VERSION MATCHES "^8\\.0\\.")
    message(FATAL_ERROR "JUCE '${VESKA_JUCE_VERSION}' in ${_veska_juce_cache} is not JUCE 8.0: run scripts/setup.sh")
endif()
set(VESKA_JUCE_ROOT "${_veska_juce_cache}/${VESKA_JUCE_VERSION}")
message(STATUS "JUCE ${VESKA_JUCE_VERSION} from Debian, in ${VESKA_JUCE_ROOT}")

file(GLOB _veska_juce_cmake_dir LIST_DIRECTORIES TRUE "${VESKA_JUCE_ROOT}/usr/lib/*/cmake/JUCE-*")
if(NOT _veska_juce_cmake_dir OR NOT EXISTS "${VESKA_JUCE_ROOT}/usr/share/juce/modules/juce_core")
    message(FATAL_ERROR "JUCE not found under ${VESKA_JUCE_ROOT}: run scripts/setup.sh first")
endif()
list(GET _veska_juce_cmake_dir 0 _veska_juce_cmake_dir)

set(JUCE_MODULES_DIR "${VESKA_JUCE_ROOT}/usr/share/juce/modules" CACHE INTERNAL "JUCE modules")

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "/bin/false")
endif()

include("${_veska_juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${_veska_juce_cmake_dir}/JUCEUtils.cmake")

foreach(_veska_module IN ITEMS
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices
        juce_audio_utils juce_audio_plugin_client)
    juce_add_module("${JUCE_MODULES_DIR}/${_veska_module}" ALIAS_NAMESPACE juce)
endforeach()

# Debian's repack leaves out the bundled codecs; use the system's instead.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VESKA_SYSTEM_CODECS REQUIRED IMPORTED_TARGET zlib libpng libjpeg flac)

add_library(veska_juce_options INTERFACE)
target_compile_definitions(veska_juce_options INTERFACE
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_JACK=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_link_libraries(veska_juce_options INTERFACE PkgConfig::VESKA_SYSTEM_CODECS)
