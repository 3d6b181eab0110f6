#!/usr/bin/env bash
# Installs what is missing, builds every test with ThreadSanitizer (build/tsan/, GCC, without benchmarks)
# and runs them. GCC rather than clang: clang 14's runtime stops on a failed internal check when QProcess
# starts a program. Not part of test.sh: on two cores it takes about 18 minutes, half again the 33 of the
# test command.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DVOMEX_SANITIZE=thread \
    -DVOMEX_BUILD_BENCHMARKS=OFF
cmake --build "$top/build/tsan" -j "$(nproc)"
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="suppressions=$top/tests/support/tsan.supp" \
    ctest --test-dir "$top/build/tsan" --output-on-failure -j "$(nproc)"
