#!/usr/bin/env bash
# Fetches the JUCE 8 module sources from Debian 13's architecture-independent source packages and
# unpacks them into .cache/juce. Nothing is installed into the system: apt runs with private lists
# and a private download cache, and checks the archive signature and package hashes as usual.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
version="${JUCE_DEBIAN_VERSION:-8.0.6+ds-2}"
cache="$here/.cache/juce"
dest="$cache/$version"

if [ -f "$dest/usr/share/juce/modules/juce_core/juce_core.h" ]; then
    exit 0
fi

apt_dir="$cache/apt"
rm -rf "$apt_dir" "$dest.partial"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources" "$dest.partial"

cat > "$apt_dir/sources/trixie.sources" <<SOURCES
Types: deb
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

echo "fetch-juce: downloading JUCE $version from Debian 13"
apt-get "${apt_opts[@]}" update >/dev/null
(cd "$apt_dir/archives" &&
    apt-get "${apt_opts[@]}" download "juce-modules-source=$version" "juce-modules-source-data=$version")

for deb in "$apt_dir"/archives/juce-modules-source*_"${version}"_*.deb; do
    dpkg-deb -x "$deb" "$dest.partial"
done
mv "$dest.partial" "$dest"
rm -rf "$apt_dir"
echo "fetch-juce: JUCE unpacked into $dest"
