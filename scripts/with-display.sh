#!/bin/sh
# Runs a command on a private virtual X display (Xvfb), for tests that open real windows: pop-up
# menus and plug-in editors in a host. They then need no desktop and never flash one up. Without
# Xvfb the command runs on whatever display the session has.
#
# CTest starts many of these at once. xvfb-run's --auto-servernum looks for a free display number
# before starting the server, and let two runs share one display, the first to end taking it from
# under the other (a run whose tests had all passed then failed). Here each server is asked for a
# number and takes it or exits (it claims a number with a lock file that only one can make), and
# tells it once it accepts clients (-displayfd); a number it could not take, the next is tried.
# The numbers start at 99, as xvfb-run's do: tests that want no display may still reach one at :0,
# where the framework looks when DISPLAY is unset.
export VESKA_TEST_DISPLAY_REQUIRED=1
command -v Xvfb >/dev/null 2>&1 || exec "$@"

dir=$(mktemp -d "${TMPDIR:-/tmp}/veska-display.XXXXXX") || exit 1
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$dir/ready"
number=
candidate=99
while [ -z "$number" ] && [ "$candidate" -lt 1000 ]; do
    Xvfb ":$candidate" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/ready" >"$dir/server.log" 2>&1 &
    server=$!
    read -r number <"$dir/ready"
    if [ -z "$number" ]; then
        wait "$server"
        server=
        candidate=$((candidate + 1))
    fi
done
if [ -z "$number" ]; then
    echo "with-display: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi

DISPLAY=":$number" "$@"
status=$?
exit "$status"
