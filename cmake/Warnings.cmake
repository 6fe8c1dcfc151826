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

# ThreadSanitizer cannot share a build with AddressSanitizer; `make test-tsan` builds only the
# tests that race the audio thread against the message thread, in a folder of their own.
option(VESKA_TSAN "Build with ThreadSanitizer (only the thread tests are meant to be built)" OFF)
if(VESKA_TSAN)
    if(VESKA_SANITIZE)
        message(FATAL_ERROR "VESKA_TSAN and VESKA_SANITIZE cannot be combined")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

find_program(VESKA_CCACHE ccache)
if(VESKA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${VESKA_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VESKA_CCACHE}")
endif()
