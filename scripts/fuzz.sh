#!/usr/bin/env bash
# Builds the scene file reader's fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs it for SECONDS seconds (default 60), starting from the
# seed corpus of valid files in tests/fuzz/corpus. The inputs it finds worth keeping go to build/fuzz/corpus;
# an input that breaks the reader is written to build/fuzz/ and the script fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
out="$top/build/fuzz"
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVOMEX_FUZZ=ON -DVOMEX_BUILD_TESTS=OFF -DVOMEX_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$out" -j "$(nproc)" --target scene_file_fuzzer
mkdir -p "$out/corpus"
cd "$out"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ./tests/fuzz/scene_file_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -dict="$top/tests/fuzz/scene_file.dict" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/" \
    "$out/corpus" "$top/tests/fuzz/corpus"
