#!/usr/bin/env bash
# Installs what is missing, checks that every source is laid out as .clang-format says, builds, and runs every
# test: once in the normal build (build/, the default compiler, GCC on Debian), once in the
# AddressSanitizer/UndefinedBehaviorSanitizer build (build/sanitize/, with clang, without benchmarks), so that
# both compilers build every test, then each fuzz target (the scene file reader, the PLY reader) for a minute
# (build/fuzz/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/check-format.sh"
"$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"

cmake -S "$top" -B "$top/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVOMEX_SANITIZE=ON \
    -DVOMEX_BUILD_BENCHMARKS=OFF
cmake --build "$top/build/sanitize" -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build/sanitize" --output-on-failure -j "$(nproc)"

"$top/scripts/fuzz.sh" 60

# The array job on a one-node Slurm cluster of this machine; prints a SKIPPED line with the reason where the
# daemons cannot run.
bash "$top/scripts/slurm/test-cluster.sh" "$top/build"
