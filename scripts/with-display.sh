#!/bin/sh
# Runs a command on a private virtual X display (Xvfb), for tests that open real windows: pop-up
# menus and plug-in editors in a host. They then need no desktop and never flash one up. Without
# Xvfb the command runs on whatever display the session has.
export VESKA_TEST_DISPLAY_REQUIRED=1
if command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1200x24 -nolisten tcp" "$@"
fi
exec "$@"
