#!/usr/bin/env bash
# Fetches the JUCE 8.0 module sources from Debian 13's juce-modules-source packages and unpacks them
# into .cache/juce/<Debian version>. Nothing is installed into the system: apt runs with
# private lists and a private download cache, and checks the archive signature and package hashes as
# usual. Whichever 8.0.x revision the archive serves is taken (a JUCE outside 8.0 is refused), and the
# version unpacked is written to .cache/juce/VERSION, which is what the build reads.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cache="$here/.cache/juce"
note="$cache/VERSION"

complete() { [ -f "$cache/$1/usr/share/juce/modules/juce_core/juce_core.h" ]; }
in_range() { case "$1" in 8.0.*) return 0 ;; *) return 1 ;; esac; }

if [ -f "$note" ] && complete "$(cat "$note")"; then
    echo "fetch-juce: using JUCE $(cat "$note") from Debian 13, unpacked earlier in $cache"
    exit 0
fi

# A cache unpacked before the version was noted down: the newest complete 8.0 in it.
if [ ! -f "$note" ] && [ -d "$cache" ]; then
    earlier=$(find "$cache" -mindepth 1 -maxdepth 1 -name '8.0.*' ! -name '*.partial' -printf '%f\n' | sort -V | tail -n 1)
    if [ -n "$earlier" ] && complete "$earlier"; then
        echo "$earlier" > "$note"
        echo "fetch-juce: using JUCE $earlier from Debian 13, unpacked earlier in $cache"
        exit 0
    fi
fi

apt_dir="$cache/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources"
trap 'rm -rf "$apt_dir"' EXIT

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

candidate() { apt-cache "${apt_opts[@]}" policy "$1" | sed -n 's/^ *Candidate: *//p'; }

apt-get "${apt_opts[@]}" update >/dev/null
version=$(candidate juce-modules-source)
data_version=$(candidate juce-modules-source-data)
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "fetch-juce: Debian 13 serves no juce-modules-source" >&2
    exit 1
fi
if ! in_range "$version"; then
    echo "fetch-juce: Debian 13 serves JUCE $version; this project is built on JUCE 8.0 and will not take it" >&2
    exit 1
fi
if [ "$data_version" != "$version" ]; then
    echo "fetch-juce: Debian 13 serves juce-modules-source $version but juce-modules-source-data $data_version" >&2
    exit 1
fi

dest="$cache/$version"
echo "fetch-juce: Debian 13 serves JUCE $version; downloading it"
if ! complete "$version"; then
    rm -rf "$dest.partial"
    mkdir -p "$dest.partial"
    (cd "$apt_dir/archives" &&
        apt-get "${apt_opts[@]}" download "juce-modules-source=$version" "juce-modules-source-data=$version")
    for deb in "$apt_dir"/archives/juce-modules-source*_"${version}"_*.deb; do
        dpkg-deb -x "$deb" "$dest.partial"
    done
    rm -rf "$dest"
    mv "$dest.partial" "$dest"
fi
echo "$version" > "$note.partial"
mv "$note.partial" "$note"
echo "fetch-juce: JUCE $version unpacked into $dest"
