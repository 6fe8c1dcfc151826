# Warnings for our own code, and the sanitizer build that CI runs the whole suite under.

add_library(veska_warnings INTERFACE)
target_compile_options(veska_warnings INTERFACE -Wall -Wextra)

# The sanitizer and fuzz builds compile all of JUCE with instrumentation, and that compile is most
# of CI's time. Their reports need file and line, not variables: line tables only. The sanitized
# suite also builds at -O1, which compiles faster and still runs it in a few minutes; the fuzzers
# stay optimised, since at -O1 they try several times fewer inputs a minute. Given after the build
# type's flags, these win.
set(VESKA_SANITIZE_BUILD_FLAGS -O1 -g1)
set(VESKA_FUZZ_BUILD_FLAGS -g1)

option(VESKA_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VESKA_SANITIZE)
    # Applied to every target, JUCE's module code included, so that the runtime sees all of it.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer ${VESKA_SANITIZE_BUILD_FLAGS})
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

# The fuzz targets: clang's libFuzzer, with AddressSanitizer and UndefinedBehaviorSanitizer so
# that a memory error or undefined behaviour ends the run as a crash. Everything is compiled with
# the fuzzer's coverage instrumentation; only the fuzz executables link its driver.
option(VESKA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VESKA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VESKA_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(VESKA_SANITIZE OR VESKA_TSAN)
        message(FATAL_ERROR "VESKA_FUZZ brings its own sanitizers: use a separate build folder")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                        ${VESKA_FUZZ_BUILD_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()
