#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with; only those missing are installed.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

packages=(
    build-essential
    clang
    clang-format-14
    libclang-rt-14-dev
    cmake
    libeigen3-dev
    libnanoflann-dev
    qt6-base-dev
    libgl-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    liblapack-dev
    fonts-dejavu-core
    xvfb
    xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
