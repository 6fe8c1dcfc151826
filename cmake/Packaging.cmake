# What `make install` and `make package` ship: the VST3 and LV2 bundles and the CLAP plug-in where
# every Linux host looks (lib/vst3, lib/lv2, lib/clap), the Standalone as `veska2-reverb` with a
# desktop entry and an icon, and `veska-render`, each program with its manual page. The package is
# a Debian one, built by CPack, named veska2-reverb_<version>_<arch>.deb, its version the project's.

set(VESKA_PACKAGE_NAME veska2-reverb)
set(VESKA_VST3_BUNDLE "VESKA2 Reverb.vst3")
set(VESKA_LV2_BUNDLE "VESKA2 Reverb.lv2")
set(VESKA_DOC_DIR "share/doc/${VESKA_PACKAGE_NAME}")
set(VESKA_PACKAGE_FILES "${CMAKE_SOURCE_DIR}/cmake/debian")
set(VESKA_PACKAGE_STAGING "${CMAKE_BINARY_DIR}/package-files")

# Installing and packaging take what is built and build nothing themselves: `make package` builds
# first, and the packaging test runs CPack on the build that `make test` has just made.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# Directories 0755 and files 0644 whatever the umask of the build, as Debian wants them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The bundles' shared objects go through install(TARGETS), so that a stripped install strips them;
# the rest of each bundle (the VST3 module description, the LV2 descriptions) is copied as built.
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VESKA2Reverb_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/"
        DESTINATION "lib/vst3/${VESKA_VST3_BUNDLE}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "*.so" EXCLUDE)
install(TARGETS VESKA2Reverb_VST3
        LIBRARY DESTINATION "lib/vst3/${VESKA_VST3_BUNDLE}/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VESKA2Reverb_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/"
        DESTINATION "lib/lv2/${VESKA_LV2_BUNDLE}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "*.so" EXCLUDE)
install(TARGETS VESKA2Reverb_LV2
        LIBRARY DESTINATION "lib/lv2/${VESKA_LV2_BUNDLE}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A CLAP plug-in is its shared object alone.
install(TARGETS VESKA2Reverb_CLAP
        LIBRARY DESTINATION lib/clap
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(TARGETS veska-render RUNTIME DESTINATION bin)
# The Standalone's file name has a space and capitals, right for a bundle and wrong on the PATH.
install(PROGRAMS "$<TARGET_FILE:VESKA2Reverb_Standalone>" DESTINATION bin RENAME ${VESKA_PACKAGE_NAME})
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${VESKA_PACKAGE_NAME}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

install(FILES "${CMAKE_SOURCE_DIR}/tools/standalone/${VESKA_PACKAGE_NAME}.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/art/icon/${VESKA_PACKAGE_NAME}.png" DESTINATION share/icons/hicolor/256x256/apps)

# Manual pages and the changelog carry the version, and Debian wants them compressed, without a
# time stamp in the gzip header so that every build of one version gives the same bytes.
find_program(VESKA_GZIP gzip REQUIRED)
function(veska_compressed_file template name)
    configure_file("${template}" "${VESKA_PACKAGE_STAGING}/${name}" @ONLY)
    add_custom_command(
        OUTPUT "${VESKA_PACKAGE_STAGING}/${name}.gz"
        COMMAND "${VESKA_GZIP}" -9 -n -f -k "${VESKA_PACKAGE_STAGING}/${name}"
        DEPENDS "${VESKA_PACKAGE_STAGING}/${name}" "${template}"
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY VESKA_COMPRESSED_FILES "${VESKA_PACKAGE_STAGING}/${name}.gz")
endfunction()
veska_compressed_file("${CMAKE_SOURCE_DIR}/tools/render/veska-render.1.in" veska-render.1)
veska_compressed_file("${CMAKE_SOURCE_DIR}/tools/standalone/${VESKA_PACKAGE_NAME}.1.in" ${VESKA_PACKAGE_NAME}.1)
veska_compressed_file("${VESKA_PACKAGE_FILES}/changelog.in" changelog)
get_property(_veska_compressed GLOBAL PROPERTY VESKA_COMPRESSED_FILES)
add_custom_target(veska_package_files ALL DEPENDS ${_veska_compressed})

install(FILES "${VESKA_PACKAGE_STAGING}/veska-render.1.gz" "${VESKA_PACKAGE_STAGING}/${VESKA_PACKAGE_NAME}.1.gz"
        DESTINATION share/man/man1)
install(FILES "${VESKA_PACKAGE_STAGING}/changelog.gz" "${VESKA_PACKAGE_FILES}/copyright" DESTINATION "${VESKA_DOC_DIR}")

# ---- The Debian package -------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VESKA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veska Audio")
set(CPACK_PACKAGE_CONTACT "Veska Audio <packages@veska.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "algorithmic reverb with a built-in echo (VST3, LV2, CLAP, Standalone)")
# The extended description as it shows in the package's control file, lines under 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VESKA2 Reverb is a stereo algorithmic reverb with a built-in echo: five\n"
    "spaces, gravity, shimmer, modulation, freeze and ducking; natural, gated\n"
    "and reverse tails; a digital, analog or tape echo before, after or beside\n"
    "the reverb; and 31 factory presets.\n"
    "This package holds the VST3, LV2 and CLAP plug-ins, the Standalone\n"
    "application and veska-render, which runs the reverb over audio files from\n"
    "the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://veska.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross-build's package is for its target (veska2-reverb_<version>_arm64.deb from an arm64
# build): Debian's name for that architecture, and dpkg-shlibdeps told it, so that it reads the
# dependencies off that architecture's libraries (installed beside this machine's own).
if(CMAKE_CROSSCOMPILING)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
        set(VESKA_DEBIAN_ARCHITECTURE arm64)
    else()
        message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VESKA_DEBIAN_ARCHITECTURE})
    set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackCrossArchitecture.cmake")
    file(WRITE "${CPACK_PROJECT_CONFIG_FILE}" "set(ENV{DEB_HOST_ARCH} ${VESKA_DEBIAN_ARCHITECTURE})\n")
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0) # xz on every core
# Only what install() lists above: nothing of the tests or the benchmarks.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
