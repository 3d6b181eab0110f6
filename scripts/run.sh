#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: a tree of textured spheres and blocks colours a
# generated sample object of 100,000 surfels, and the surfel count of each colour is printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$top/build/tool/vomex_sample"
