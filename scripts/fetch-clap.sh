#!/usr/bin/env bash
# Fetches the CLAP plug-in API headers (header-only C, MIT licence) and unpacks them into
# .cache/clap/<CLAP version>. Debian packages no CLAP SDK of its own; Debian 13's source package of
# the Qtractor sequencer carries the complete headers in its src/clap/ folder, so apt fetches that
# source package, and only src/clap/ is taken from it. Nothing is installed into the system: apt
# runs with private lists and a private download folder and checks the archive signature and the
# files' hashes as usual. The CLAP version is read from the headers themselves (clap/version.h):
# 1.2 or a later 1.x is taken (the API and ABI are stable within 1.x), anything else refused. The
# version unpacked is written to .cache/clap/VERSION, which is what the build reads.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cache="$here/.cache/clap"
note="$cache/VERSION"
source_package=qtractor

complete() { [ -f "$cache/$1/include/clap/clap.h" ] && [ -f "$cache/$1/LICENSE" ]; }

if [ -f "$note" ] && complete "$(cat "$note")"; then
    echo "fetch-clap: using CLAP $(cat "$note"), unpacked earlier in $cache"
    exit 0
fi

apt_dir="$cache/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources" "$apt_dir/download"
trap 'rm -rf "$apt_dir"' EXIT

cat > "$apt_dir/sources/trixie.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES

apt_opts=(
    -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir"
    -o "Dir::Cache::archives=$apt_dir/archives"
    -o APT::Sandbox::User=root
    -q
)

apt-get "${apt_opts[@]}" update >/dev/null
package_version=$(apt-cache "${apt_opts[@]}" showsrc "$source_package" | sed -n 's/^Version: *//p' | sort -V | tail -n 1)
if [ -z "$package_version" ]; then
    echo "fetch-clap: Debian 13 serves no $source_package source package" >&2
    exit 1
fi
echo "fetch-clap: downloading Debian 13's $source_package $package_version source for its CLAP headers"
(cd "$apt_dir/download" && apt-get "${apt_opts[@]}" source --download-only "$source_package=$package_version" >/dev/null)

upstream=${package_version#*:}
upstream=${upstream%-*}
tarball=$(find "$apt_dir/download" -maxdepth 1 -name "${source_package}_${upstream}.orig.tar.*" | head -n 1)
if [ -z "$tarball" ]; then
    echo "fetch-clap: the $source_package $package_version source has no upstream tarball" >&2
    exit 1
fi

partial="$cache/unpacking.partial"
rm -rf "$partial"
mkdir -p "$partial"
tar -xf "$tarball" -C "$partial" --strip-components=3 "${source_package}-${upstream}/src/clap"

define() { sed -n "s/^#define CLAP_VERSION_$1 *\\([0-9][0-9]*\\).*/\\1/p" "$partial/include/clap/version.h"; }
major=$(define MAJOR)
minor=$(define MINOR)
revision=$(define REVISION)
if [ -z "$major" ] || [ -z "$minor" ] || [ -z "$revision" ]; then
    echo "fetch-clap: no CLAP version in $source_package's src/clap/include/clap/version.h" >&2
    exit 1
fi
version="$major.$minor.$revision"
if [ "$major" != 1 ] || [ "$minor" -lt 2 ]; then
    echo "fetch-clap: $source_package $package_version carries CLAP $version; this project is built on CLAP 1.2 or a later 1.x and will not take it" >&2
    exit 1
fi

dest="$cache/$version"
rm -rf "$dest"
mv "$partial" "$dest"
echo "$version" > "$note.partial"
mv "$note.partial" "$note"
echo "fetch-clap: CLAP $version (from $source_package $package_version) unpacked into $dest"
