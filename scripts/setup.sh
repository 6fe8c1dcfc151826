#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine, then fetches JUCE and
# the CLAP headers. Safe to run again: packages already present are not reinstalled, and JUCE and
# CLAP are fetched once.
#
#   scripts/setup.sh                 what the build and the tests need
#   scripts/setup.sh --bench-peers   that, and the other reverbs the host benchmark times beside
#                                    this plug-in (`make bench-host`); the tests never load them
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# Each for something the build or the tests use: the toolchain; GoogleTest and Google Benchmark;
# the headers JUCE's audio, font and X11 code includes (XShm from libxext, XRandR with XRender,
# Xinerama, Xcursor); the codecs JUCE takes from the system; the DejaVu fonts, which the build
# embeds in the plug-in; FreeFont, the other fonts a render test offers as a machine's only ones
# (JUCE's default faces stay DejaVu), and Tesseract, with which one reads the window back; Xvfb
# for the tests that open real windows, and xwininfo (x11-utils) to find the Standalone's window
# there; the XTest headers, with which the host tests click and type on that display, and the XCB
# headers, with which they tell one client's windows from another's; lv2info (lilv-utils), which
# reads the LV2 bundle as LV2 hosts do; clang with libFuzzer for the fuzz targets; dpkg-dev
# (dpkg-shlibdeps works out the package's dependencies) and lintian for the Debian package; the
# keyring that fetch-juce.sh and fetch-clap.sh check Debian 13 with; and universal-ctags, with which
# the length of every function and class is measured (`ctags -x --fields=+ne`, from each tag's line
# to its end).
packages=(
    build-essential cmake pkg-config ccache make
    libgtest-dev libbenchmark-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libpng-dev libjpeg-dev zlib1g-dev libflac-dev
    fonts-dejavu-core fonts-freefont-ttf tesseract-ocr xvfb x11-utils libxtst-dev libxcb1-dev lilv-utils
    clang libclang-rt-14-dev
    dpkg-dev lintian
    debian-archive-keyring
    universal-ctags
)

# `setup.sh --arm64` adds what the cross-build for 64-bit ARM Linux and its tests need (make
# test-arm64, make package-arm64): Debian's arm64 architecture beside this machine's own, the cross
# compiler, qemu's user-mode emulator (which runs the arm64 programs here), and the arm64 builds of
# the libraries above that the plug-in, the tests and the benchmarks link or include, with the C
# and C++ libraries the emulated programs run with and pkg-config's arm64 wrapper. Fonts, Xvfb,
# lilv-utils, the packaging tools and JUCE stay as they are: they serve both builds.
add_arm64() {
    packages+=(crossbuild-essential-arm64 qemu-user-static)
    for p in libgtest-dev libbenchmark-dev libasound2-dev libfreetype-dev libfontconfig1-dev \
             libx11-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev \
             libpng-dev libjpeg-dev zlib1g-dev libflac-dev libxtst-dev libxcb1-dev \
             libc6 libstdc++6 pkgconf; do
        packages+=("$p:arm64")
    done
    # Every arm64 package is missing until the architecture is added, so the lists are then read
    # afresh below.
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        echo "setup: adding Debian's arm64 architecture"
        if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture arm64; else sudo dpkg --add-architecture arm64; fi
    fi
}

# The peers of the host benchmark, as LV2 bundles in /usr/lib/lv2: Dragonfly's Plate and Hall
# reverbs; Calf's Reverb (calf-plugins); and zita-rev1, whose only LV2 in Debian 12 is Guitarix's
# port (guitarix-lv2, "GxZita_rev1-Stereo"; the zita-rev1 package is a JACK program).
bench_peer_packages=(dragonfly-reverb-lv2 calf-plugins guitarix-lv2)

for option in "$@"; do
    case "$option" in
        --bench-peers) packages+=("${bench_peer_packages[@]}") ;;
        --arm64) add_arm64 ;;
        *) echo "setup: unknown option $option" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
        sudo="sudo"
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$here/scripts/fetch-juce.sh"
"$here/scripts/fetch-clap.sh"
