# Warnings for our own code, and the sanitizer build that CI runs the whole suite under.

add_library(veska_warnings INTERFACE)
target_compile_options(veska_warnings INTERFACE -Wall -Wextra)

option(VESKA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VESKA_SANITIZE)
    # Applied to every target, JUCE's module code included, so that the runtime sees all of it.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

find_program(VESKA_CCACHE ccache)
if(VESKA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${VESKA_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VESKA_CCACHE}")
endif()
