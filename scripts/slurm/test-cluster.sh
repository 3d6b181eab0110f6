#!/usr/bin/env bash
# The array job on a real one-node Slurm cluster: installs slurm-wlm and munge where missing, starts the
# daemons (one-node-cluster.sh), colours a survey of 8 tiles (binary PLY and LAS, in two folders) through
# colour-tiles.sbatch in 4 shares of up to 2 CPUs, checks that every output is byte for byte what a local
# vomex-batch run of the same tile writes and that every report says so, submits again and checks that
# every tile is skipped as complete, and stops the daemons, also on failure. About 20 s, most of it
# installing the packages the first time.
#
#   bash scripts/slurm/test-cluster.sh [BUILD_DIR]    # default build/, with vomex-batch and survey_tile_maker
#
# Where the cluster cannot run (not root, the packages cannot be installed, a daemon does not start), it
# prints "test-cluster: SKIPPED: REASON" and exits 0; a wrong output exits 1.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
batch=$build/apps/vomex-batch
maker=$build/tests/survey_tile_maker

say() { echo "test-cluster: $*"; }
skip() {
    say "SKIPPED: $*"
    exit 0
}
fail() {
    say "FAILED: $*"
    exit 1
}

[ -x "$batch" ] && [ -x "$maker" ] || fail "build $batch and $maker first"
[ "$(id -u)" -eq 0 ] || skip "the Slurm daemons must be started as root"

missing=()
for package in slurm-wlm munge; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
    install 2>/dev/null || { apt-get update -qq >/dev/null 2>&1 && install; } ||
        skip "apt-get cannot install ${missing[*]}"
fi

work=$(mktemp -d /tmp/vomex-test-cluster.XXXXXX)
# The daemons run as the munge and slurm users.
chmod 755 "$work"
cluster=$work/cluster
cleanup() {
    bash "$top/scripts/slurm/one-node-cluster.sh" stop "$cluster"
    rm -rf "$work"
}
trap cleanup EXIT
if ! reason=$(bash "$top/scripts/slurm/one-node-cluster.sh" start "$cluster" 2>&1); then
    skip "${reason#one-node-cluster: }"
fi
export SLURM_CONF=$cluster/slurm.conf

"$maker" "$work/survey" 8 200000
cpus=$(($(nproc) < 2 ? 1 : 2))
submit() {
    VOMEX_BATCH=$batch timeout 120 bash "$top/scripts/slurm/colour-tiles.sbatch" --shares 4 --cpus-per-task "$cpus" --wait \
        "$work/survey/scene.vmx" "$work/survey/tiles" "$work/out"
}
summary=$(submit) || fail "the array job did not colour every tile: $summary"
grep -q '^models: 8: 8 coloured, 0 skipped as complete, 0 failed$' <<<"$summary" ||
    fail "the reports do not say 8 tiles were coloured: $summary"
grep -q "\"threads\": $cpus," "$work/out/.vomex-share-1.json" ||
    fail "share 1 did not colour on the task's $cpus CPUs: $(grep threads "$work/out/.vomex-share-1.json")"

compared=0
while IFS= read -r -d '' tile; do
    relative=${tile#"$work/survey/tiles/"}
    "$batch" --model "$tile" --scene "$work/survey/scene.vmx" --out "$work/local.${tile##*.}" 2>/dev/null ||
        fail "the local run of $relative failed"
    cmp -s "$work/local.${tile##*.}" "$work/out/$relative" || fail "$relative coloured on the cluster differs from the local run"
    compared=$((compared + 1))
done < <(find "$work/survey/tiles" -type f -print0)
[ "$compared" -eq 8 ] || fail "$compared tiles compared, not 8"

summary=$(submit) || fail "the array job submitted again failed: $summary"
grep -q '^models: 8: 0 coloured, 8 skipped as complete, 0 failed$' <<<"$summary" ||
    fail "the array job submitted again did not skip every tile: $summary"
say "passed: 8 tiles in 4 shares, each as a local run colours it; submitted again, all skipped"
