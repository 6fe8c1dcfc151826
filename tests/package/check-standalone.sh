#!/bin/sh
# The Standalone on this machine's display (a virtual one in the tests) and whatever audio it has:
# it opens its window titled with the version, runs for a few seconds, and quits with 0 on
# SIGTERM, having saved its settings. Without a sound card it also says, in the title and once on
# stderr, that no audio device is open, and stderr holds nothing else.
#
# Usage: check-standalone.sh STANDALONE VERSION [EMULATOR...]
# (a cross-build's Standalone runs through the emulator given after the version)
set -u

app=$1 version=$2
shift 2
notice="veska2-reverb: no audio device is open; choose one under Options > Audio/MIDI Settings"
title="VESKA2 Reverb $version"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "check-standalone: $*" >&2; echo "--- its stderr:" >&2; cat "$home/stderr" >&2; exit 1; }

HOME=$home "$@" "$app" >/dev/null 2>"$home/stderr" &
pid=$!

# The window's title, once it is up (xwininfo lists every window and its name).
shown=""
tries=0
while [ -z "$shown" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
    kill -0 $pid 2>/dev/null || fail "exited before its window opened"
    window=$(xwininfo -root -tree 2>/dev/null | grep "\"$title" | head -n 1)
    shown=$(echo "$window" | grep -o "\"$title[^\"]*\"")
done
[ -n "$shown" ] || fail "no window titled '$title' within 10 s"
# Big enough for the editor (1172 x 800), so it holds the editor and not a fallback.
size=$(echo "$window" | grep -o ' [0-9]*x[0-9]*+' | head -n 1 | tr -d ' +')
[ "${size%x*}" -ge 1172 ] && [ "${size#*x}" -ge 800 ] || fail "window of $size, too small for the editor"

sleep 3
kill -0 $pid 2>/dev/null || fail "exited by itself"
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
[ -f "$home/.config/VESKA2 Reverb.settings" ] || fail "no settings saved on quitting"

if ls /dev/snd/pcm* >/dev/null 2>&1; then
    # A machine with a sound card may open it: then there is nothing to say.
    grep -v -x -F "$notice" "$home/stderr" && fail "unexpected output on stderr"
else
    [ "$shown" = "\"$title (no audio device open)\"" ] || fail "window title $shown"
    [ "$(cat "$home/stderr")" = "$notice" ] || fail "stderr should hold the device notice alone"
fi
echo "check-standalone: window $shown of $size, exit status 0"
exit 0
