# Cross-compiling for 64-bit ARM Linux on a Debian x86-64 machine, with Debian's cross compiler
# (crossbuild-essential-arm64) and the arm64 builds of the libraries, installed beside this machine's
# own through Debian's multiarch (`scripts/setup.sh --arm64` installs all of it). `make test-arm64`
# and `make package-arm64` use it; by hand:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/Aarch64Toolchain.cmake
#
# The arm64 programs run here through qemu's user-mode emulator, named explicitly: CTest runs the
# tests through it, and the build runs the framework's LV2 and VST3 manifest helpers (which load
# the plug-in they describe) through it. A tool that runs while building and needs no plug-in (the
# resource embedder) is built for this machine instead (cmake/Art.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Debian's multiarch layout: the C library in /usr/aarch64-linux-gnu, every other arm64 library in
# /usr/lib/aarch64-linux-gnu, headers in /usr/include (and /usr/include/aarch64-linux-gnu). The
# compiler knows these folders; CMake's searches look only in the arm64 ones.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)

# pkg-config's cross wrapper reads the arm64 libraries' .pc files.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# binfmt_misc need not be there (it is not in a container), so the emulator is named. The arm64
# programs then run with Debian's arm64 C library, loader and C++ library (libc6:arm64,
# libstdc++6:arm64, installed beside this machine's own), found where the loader looks: not with
# the cross compiler's older copies in /usr/aarch64-linux-gnu (qemu's -L), under which qemu 7.2
# hangs in the first pthread_create.
find_program(VESKA_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VESKA_QEMU_AARCH64}")
