#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor with its built-in sample object. On a machine
# without a display it says so, names the command that shows the editor on a virtual display, and writes a
# screenshot of the view instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
editor="$top/build/apps/vomex"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    shot="$top/build/vomex-view.png"
    echo "run: this machine has no display (DISPLAY and WAYLAND_DISPLAY are not set)."
    echo "run: to run the editor on a virtual display: xvfb-run -a -s '-screen 0 1600x1000x24' $editor"
    echo "run: writing a screenshot of the view to $shot instead."
    exec "$editor" --screenshot "$shot"
fi
exec "$editor" "$@"
