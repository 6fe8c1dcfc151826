#!/usr/bin/env bash
# Builds the Debian package from a finished build with CPack, as `make package` does, unpacks it
# into a root of its own and checks what a user would get: the file name and control fields, the
# exact list of files, and the renderer's version. The unpacked root is left for the tests that
# load the plug-ins from it.
#
# Usage: check-package.sh BUILD_DIR VERSION WORK_DIR [EMULATOR...]
# (a cross-build's programs run through the emulator given after the folder)
set -euo pipefail

build=$1 version=$2 work=$3
shift 3
fail() { echo "check-package: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# The one thing changed from `make package`: gzip, not xz, which takes half a minute here and
# changes neither the files nor what lintian sees.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }

# The build's target: a cross-build names it in the package's configuration (cmake/Packaging.cmake).
arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$arch" ] || arch=$(dpkg --print-architecture)
deb="$work/veska2-reverb_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); CPack made: $(cd "$work" && ls ./*.deb 2>/dev/null)"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = veska2-reverb ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)', project version '$version'"
[ "$(field Architecture)" = "$arch" ] || fail "architecture '$(field Architecture)'"
# Worked out from the binaries: the C library, and the ALSA and FreeType that JUCE uses.
for library in libc6 libasound2 libfreetype6; do
    field Depends | grep -q "\b$library\b" || fail "Depends lacks $library: $(field Depends)"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"

case "$arch" in
    amd64) vst3_arch=x86_64-linux ;;
    arm64) vst3_arch=aarch64-linux ;;
    *) fail "no VST3 folder known for $arch" ;;
esac
expected=$(sort <<LIST
./usr/bin/veska-render
./usr/bin/veska2-reverb
./usr/lib/clap/VESKA2 Reverb.clap
./usr/lib/lv2/VESKA2 Reverb.lv2/class.ttl
./usr/lib/lv2/VESKA2 Reverb.lv2/dsp.ttl
./usr/lib/lv2/VESKA2 Reverb.lv2/libVESKA2 Reverb.so
./usr/lib/lv2/VESKA2 Reverb.lv2/manifest.ttl
./usr/lib/lv2/VESKA2 Reverb.lv2/ui.ttl
./usr/lib/vst3/VESKA2 Reverb.vst3/Contents/Resources/moduleinfo.json
./usr/lib/vst3/VESKA2 Reverb.vst3/Contents/$vst3_arch/VESKA2 Reverb.so
./usr/share/applications/veska2-reverb.desktop
./usr/share/doc/veska2-reverb/changelog.gz
./usr/share/doc/veska2-reverb/copyright
./usr/share/icons/hicolor/256x256/apps/veska2-reverb.png
./usr/share/man/man1/veska-render.1.gz
./usr/share/man/man1/veska2-reverb.1.gz
LIST
)
actual=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the package's files differ from the list above (< expected, > packaged)"
fi

# Programs stripped, and each manual page and the changelog naming this version.
for binary in "$root/usr/bin/veska-render" "$root/usr/bin/veska2-reverb" "$root/usr/lib/vst3/VESKA2 Reverb.vst3/Contents/$vst3_arch/VESKA2 Reverb.so" "$root/usr/lib/lv2/VESKA2 Reverb.lv2/libVESKA2 Reverb.so" "$root/usr/lib/clap/VESKA2 Reverb.clap"; do
    symbols=$(LC_ALL=C readelf -S "$binary" | grep -c "\.symtab" || true)
    [ "$symbols" = 0 ] || fail "$(basename "$binary") is not stripped"
done
for page in veska-render veska2-reverb; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .*VESKA2 Reverb $version" || fail "manual page $page does not carry $version"
done
zcat "$root/usr/share/doc/veska2-reverb/changelog.gz" | head -1 | grep -q "^veska2-reverb ($version)" || fail "changelog does not start at $version"

reported=$("$@" "$root/usr/bin/veska-render" --version)
[ "$reported" = "veska-render $version" ] || fail "packaged veska-render --version says '$reported'"

echo "check-package: $(basename "$deb") holds the $(wc -l <<<"$actual") expected files; Depends: $(field Depends)"
