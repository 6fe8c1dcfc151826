# The plug-in: one shared-code library with all of our code (JUCE's plug-in "shared code" target)
# and the VST3, LV2 and Standalone wrappers around it. The Audio Unit is configured on macOS.

set(VESKA_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND VESKA_FORMATS AU)
endif()

set(VESKA_LV2_URI "https://veska.audio/plugins/veska2-reverb")
# The company's address, as hosts show it: the LV2 maintainer's mailbox and the VST3 factory's
# vendor e-mail, both as a mailto: link (the form LV2 needs and VST3's own examples use).
set(VESKA_COMPANY_EMAIL "support@veska.audio")

juce_add_plugin(VESKA2Reverb
    COMPANY_NAME "Veska Audio"
    COMPANY_WEBSITE "https://veska.audio"
    COMPANY_EMAIL "mailto:${VESKA_COMPANY_EMAIL}"
    PRODUCT_NAME "VESKA2 Reverb"
    DESCRIPTION "Algorithmic reverb with a built-in echo"
    VERSION "${PROJECT_VERSION}"
    BUNDLE_ID "audio.veska.veska2reverb"
    PLUGIN_MANUFACTURER_CODE Vska
    PLUGIN_CODE Vrb2
    FORMATS ${VESKA_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Reverb
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX VESKA2_ReverbAU
    LV2URI "${VESKA_LV2_URI}")

file(GLOB VESKA_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/processor/*.cpp"
    "${CMAKE_SOURCE_DIR}/presets/*.cpp"
    "${CMAKE_SOURCE_DIR}/ui/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/*.cpp")
target_sources(VESKA2Reverb PRIVATE ${VESKA_PLUGIN_SOURCES})

include(Art)

target_include_directories(VESKA2Reverb PRIVATE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(VESKA2Reverb PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0)

# The LV2 wrapper's default URI is not ours; say it explicitly.
target_compile_definitions(VESKA2Reverb_LV2 PRIVATE "JucePlugin_LV2URI=\"${VESKA_LV2_URI}\"")
# The bundle's descriptions say what the framework knows; that it is a reverb is added after them.
add_custom_command(TARGET VESKA2Reverb_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_FILE_DIR:VESKA2Reverb_LV2>" "-DURI=${VESKA_LV2_URI}" -DCLASS=ReverbPlugin
            -P "${CMAKE_SOURCE_DIR}/cmake/Lv2Class.cmake"
    VERBATIM)
# The Standalone runs our own application class (tools/standalone): JUCE's window and audio set-up,
# with the version in the title, a word when no audio device is open, and a clean quit on SIGTERM.
target_sources(VESKA2Reverb_Standalone PRIVATE "${CMAKE_SOURCE_DIR}/tools/standalone/StandaloneApp.cpp")
target_compile_definitions(VESKA2Reverb_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_link_libraries(VESKA2Reverb_Standalone PRIVATE veska_warnings)

# The editor talks to the X server itself to leave the keyboard with the host (editor/HostKeyboard).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_SYSTEM_NAME MATCHES "BSD")
    find_package(X11 REQUIRED)
    target_link_libraries(VESKA2Reverb PRIVATE X11::X11)
endif()

target_link_libraries(VESKA2Reverb
    PRIVATE
        veska_dsp
        veska_art
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_gui_extra
        veska_juce_options
        veska_warnings
    PUBLIC
        juce::juce_recommended_config_flags)
set_target_properties(VESKA2Reverb PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Each plug-in binary exports its format's entry points and nothing else (cmake/Symbols.cmake).
veska_private_symbols(VESKA2Reverb)
veska_export_only(VESKA2Reverb_VST3 GetPluginFactory ModuleEntry ModuleExit)
veska_export_only(VESKA2Reverb_LV2 lv2_descriptor lv2ui_descriptor)

# What the tests, the renderer and the benchmarks link: the shared code with the same include
# paths and definitions it was compiled with, so that JUCE's headers agree on both sides.
add_library(veska_shared INTERFACE)
target_link_libraries(veska_shared INTERFACE VESKA2Reverb veska_dsp veska_art)
target_include_directories(veska_shared INTERFACE
    "${CMAKE_SOURCE_DIR}"
    $<TARGET_PROPERTY:VESKA2Reverb,INCLUDE_DIRECTORIES>)
target_compile_definitions(veska_shared INTERFACE
    $<TARGET_PROPERTY:VESKA2Reverb,COMPILE_DEFINITIONS>)
target_compile_options(veska_shared INTERFACE
    $<TARGET_PROPERTY:VESKA2Reverb,COMPILE_OPTIONS>)
