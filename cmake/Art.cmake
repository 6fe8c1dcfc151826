# Turns the PNGs in art/ into the VeskaArt resource index (data, sizes, name lookups). JUCE's own
# resource compiler (juceaide) does not run on this system, so a small tool of ours writes it.

add_executable(veska_embed_art "${CMAKE_SOURCE_DIR}/tools/embed-art/EmbedArt.cpp")
target_link_libraries(veska_embed_art PRIVATE veska_warnings)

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
# The Audio Unit bundle exports the resource index beside its factory; the Linux plug-ins export
# their entry points alone (cmake/Symbols.cmake).
if(NOT APPLE)
    veska_private_symbols(veska_art)
endif()
