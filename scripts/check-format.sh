#!/usr/bin/env bash
# Checks that every C++ source git tracks is laid out as .clang-format says, with clang-format 14 (other
# versions lay some constructs out differently). Lists each file that drifts and fails if any does; with
# --fix, formats those files in place instead. Files git does not track are left alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fix=false
if [ $# -gt 0 ]; then
    if [ "$1" != --fix ] || [ $# -gt 1 ]; then
        echo "usage: check-format.sh [--fix]" >&2
        exit 2
    fi
    fix=true
fi
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
    echo "check-format.sh: clang-format-14 is missing (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

cd "$top"
drifted=()
while IFS= read -r -d '' file; do
    if ! "$format" --style=file --dry-run --Werror "$file" > /dev/null 2>&1; then
        drifted+=("$file")
    fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#drifted[@]} -eq 0 ]; then
    exit 0
fi
if $fix; then
    "$format" --style=file -i "${drifted[@]}"
    printf 'formatted %s\n' "${drifted[@]}"
    exit 0
fi
printf '%s\n' "${drifted[@]}"
echo "check-format.sh: ${#drifted[@]} files drift from .clang-format; scripts/check-format.sh --fix formats them" >&2
exit 1
