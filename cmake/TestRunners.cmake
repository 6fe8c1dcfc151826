# How the tests start their executables. A native build runs them as they are. A cross-build
# (cmake/Aarch64Toolchain.cmake) is tested on the build machine: CTest starts each test executable
# through the emulator, and a test that starts one of this build's programs itself (the renderer,
# the unload probe, its own executable) starts it through the emulator too.

set(VESKA_WITH_DISPLAY "${CMAKE_SOURCE_DIR}/scripts/with-display.sh")
# What goes before an executable of this build to run it here: nothing, or the emulator and its
# arguments.
set(VESKA_TARGET_EMULATOR "")
if(CMAKE_CROSSCOMPILING)
    set(VESKA_TARGET_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# The target's tests run on a private virtual display (scripts/with-display.sh), which then runs
# the executable, through the emulator in a cross-build.
function(veska_test_on_virtual_display target)
    set(_veska_runner "${VESKA_WITH_DISPLAY}" ${VESKA_TARGET_EMULATOR})
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${_veska_runner}")
endfunction()

# The target's tests start this build's programs: VESKA_TARGET_EMULATOR, its words separated by
# tabs, is what goes before them (support/OwnPrograms.h). Nothing is defined in a native build.
function(veska_test_starts_own_programs target)
    if(VESKA_TARGET_EMULATOR)
        list(JOIN VESKA_TARGET_EMULATOR "\\t" _veska_words)
        target_compile_definitions(${target} PRIVATE "VESKA_TARGET_EMULATOR=\"${_veska_words}\"")
    endif()
endfunction()
