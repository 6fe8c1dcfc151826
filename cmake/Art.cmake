# Turns the PNGs in art/ into the VeskaArt resource index (data, sizes, name lookups). JUCE's own
# resource compiler (juceaide) does not run on this system, so a small tool of ours writes it.

# It runs while building, so a cross-build compiles it for the build machine, with that machine's
# own compiler, as a project of its own (tools/embed-art).
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(_veska_embed_dir "${CMAKE_BINARY_DIR}/build-machine/embed-art")
    set(_veska_embed_args -DCMAKE_BUILD_TYPE=Release)
    if(VESKA_CCACHE)
        list(APPEND _veska_embed_args "-DCMAKE_CXX_COMPILER_LAUNCHER=${VESKA_CCACHE}")
    endif()
    ExternalProject_Add(veska_embed_art_for_build
        SOURCE_DIR "${CMAKE_SOURCE_DIR}/tools/embed-art"
        BINARY_DIR "${_veska_embed_dir}"
        CMAKE_ARGS ${_veska_embed_args}
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS "${_veska_embed_dir}/veska_embed_art"
        BUILD_ALWAYS TRUE)
    add_executable(veska_embed_art IMPORTED)
    set_target_properties(veska_embed_art PROPERTIES IMPORTED_LOCATION "${_veska_embed_dir}/veska_embed_art")
    add_dependencies(veska_embed_art veska_embed_art_for_build)
else()
    add_executable(veska_embed_art "${CMAKE_SOURCE_DIR}/tools/embed-art/EmbedArt.cpp")
    target_link_libraries(veska_embed_art PRIVATE veska_warnings)
endif()

file(GLOB VESKA_ART_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/art/*.png")
list(SORT VESKA_ART_FILES)

set(VESKA_ART_DIR "${CMAKE_BINARY_DIR}/generated/art")
add_custom_command(
    OUTPUT "${VESKA_ART_DIR}/VeskaArt.h" "${VESKA_ART_DIR}/VeskaArt.cpp"
    COMMAND veska_embed_art VeskaArt "${VESKA_ART_DIR}" ${VESKA_ART_FILES}
    DEPENDS veska_embed_art ${VESKA_ART_FILES}
    COMMENT "Embedding artwork"
    VERBATIM)

add_library(veska_art STATIC "${VESKA_ART_DIR}/VeskaArt.cpp")
target_include_directories(veska_art PUBLIC "${VESKA_ART_DIR}")
set_target_properties(veska_art PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The typefaces the window draws with, built in from Debian's fonts-dejavu-core (scripts/setup.sh
# installs it), so that what the window shows and how wide its text is never depends on the fonts
# of the machine it runs on. The same tool writes their index (VeskaFonts), into the same library.
set(VESKA_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder with DejaVu Sans, DejaVu Sans Bold and DejaVu Sans Mono Bold")
set(VESKA_FONT_FILES)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono-Bold.ttf)
    if(NOT EXISTS "${VESKA_FONT_DIR}/${font}")
        message(FATAL_ERROR "${VESKA_FONT_DIR}/${font} is missing: install fonts-dejavu-core (scripts/setup.sh does)")
    endif()
    list(APPEND VESKA_FONT_FILES "${VESKA_FONT_DIR}/${font}")
endforeach()

add_custom_command(
    OUTPUT "${VESKA_ART_DIR}/VeskaFonts.h" "${VESKA_ART_DIR}/VeskaFonts.cpp"
    COMMAND veska_embed_art VeskaFonts "${VESKA_ART_DIR}" ${VESKA_FONT_FILES}
    DEPENDS veska_embed_art ${VESKA_FONT_FILES}
    COMMENT "Embedding typefaces"
    VERBATIM)
target_sources(veska_art PRIVATE "${VESKA_ART_DIR}/VeskaFonts.cpp")

# The Audio Unit bundle exports the resource index beside its factory; the Linux plug-ins export
# their entry points alone (cmake/Symbols.cmake), so neither index (art, typefaces) is exported there.
if(NOT APPLE)
    veska_private_symbols(veska_art)
endif()
