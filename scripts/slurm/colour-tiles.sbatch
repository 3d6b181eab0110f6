#!/usr/bin/env bash
#SBATCH --job-name=vomex-colour
# colour-tiles.sbatch: colours a survey's tiles with one scene as a Slurm array job, one task per share.
#
#   bash scripts/slurm/colour-tiles.sbatch [--shares N] [--cpus-per-task C] [--wait] SCENE TILES OUT [-- SBATCH-OPTION...]
#
# Run with bash (not sbatch), it submits itself: TILES is a folder of tiles (searched with its subfolders) or
# a file naming one tile a line; each coloured tile goes to OUT under its relative path. It asks vomex-batch
# for the split of the tiles into N shares (default: one per tile, at most 1000), submits an array of tasks
# 1 to N, each with C CPUs (default 1) and the memory the largest need of a share's tiles asks (vomex-batch
# --plan: tens of MiB for tiles that stream, more for tiles read whole), and prints the job id. Each task
# writes its log to OUT/.vomex-logs/share-I.log and its report to OUT/.vomex-share-I.json. With --wait it
# waits for the job, prints `vomex-batch --summarize OUT` and exits with its status: 0 when every share is
# done without failure.
#
# Submitted again with the same arguments, the array skips every tile already complete and colours the rest;
# to run only some shares again, add -- --array=3,5 (the share count stays N). Further sbatch options go after
# --, or in sbatch's SBATCH_* variables (SBATCH_PARTITION, SBATCH_TIMELIMIT, SBATCH_ACCOUNT, ...).
#
# vomex-batch is $VOMEX_BATCH, otherwise vomex-batch on the PATH, otherwise the build tree's.
#
# As a task (SLURM_ARRAY_TASK_ID set), it colours share SLURM_ARRAY_TASK_ID of VOMEX_SHARES on
# SLURM_CPUS_PER_TASK threads; a task that is not bound to its cores would otherwise use every core of the
# node.
set -euo pipefail

say() { echo "colour-tiles: $*" >&2; }

if [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
    [ $# -eq 3 ] && [ -n "${VOMEX_BATCH:-}" ] && [ -n "${VOMEX_SHARES:-}" ] ||
        { say "a task needs SCENE TILES OUT, VOMEX_BATCH and VOMEX_SHARES: submit with bash $0"; exit 2; }
    exec "$VOMEX_BATCH" --models-from "$2" --scene "$1" --out "$3" \
        --share "$SLURM_ARRAY_TASK_ID/$VOMEX_SHARES" --threads "${SLURM_CPUS_PER_TASK:-1}"
fi

usage() {
    say "usage: bash $0 [--shares N] [--cpus-per-task C] [--wait] SCENE TILES OUT [-- SBATCH-OPTION...]"
    exit 2
}

shares='' cpus=1 wait=false
while [ $# -gt 0 ]; do
    case $1 in
    --shares) [ $# -ge 2 ] || usage; shares=$2; shift 2 ;;
    --cpus-per-task) [ $# -ge 2 ] || usage; cpus=$2; shift 2 ;;
    --wait) wait=true; shift ;;
    --) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -ge 3 ] || usage
scene=$(realpath -e -- "$1") || { say "no scene $1"; exit 2; }
tiles=$(realpath -e -- "$2") || { say "no tiles $2"; exit 2; }
mkdir -p -- "$3"
out=$(realpath -e -- "$3")
shift 3
if [ $# -gt 0 ]; then
    [ "$1" = -- ] || usage
    shift
fi
extra=("$@")

if [ -z "${VOMEX_BATCH:-}" ]; then
    if command -v vomex-batch >/dev/null; then
        VOMEX_BATCH=$(command -v vomex-batch)
    else
        VOMEX_BATCH=$(cd "$(dirname "$0")/../.." && pwd)/build/apps/vomex-batch
    fi
fi
[ -x "$VOMEX_BATCH" ] || { say "vomex-batch not found (set VOMEX_BATCH)"; exit 2; }
VOMEX_BATCH=$(realpath -e -- "$VOMEX_BATCH")

# One share per tile unless told; a plan of one share counts the tiles.
if [ -z "$shares" ]; then
    tilecount=$("$VOMEX_BATCH" --models-from "$tiles" --out "$out" --plan 1 | sed -n 's/^share 1\/1: \([0-9]*\) models.*/\1/p')
    [ -n "$tilecount" ] || exit 2
    shares=$((tilecount < 1000 ? tilecount : 1000))
fi
plan=$("$VOMEX_BATCH" --models-from "$tiles" --out "$out" --plan "$shares") || exit $?
memory=$(sed -n 's/.*, memory \([0-9]*\) MiB$/\1/p' <<<"$plan" | sort -n | tail -n 1)

mkdir -p "$out/.vomex-logs"
export VOMEX_BATCH VOMEX_SHARES=$shares
job=$(sbatch --parsable --array="1-$shares" --cpus-per-task="$cpus" --mem="${memory}M" \
    --output="$out/.vomex-logs/share-%a.log" "${extra[@]}" "$0" "$scene" "$tiles" "$out")
job=${job%%;*}
echo "$job"
$wait || exit 0
# Polled rather than with sbatch --wait, whose growing pauses add seconds to a job of short tasks: every
# 0.2 s at first, every 5 s at most.
pause=0.2
while [ -n "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]; do
    sleep "$pause"
    pause=$(awk -v p="$pause" 'BEGIN { p *= 1.5; print (p > 5 ? 5 : p) }')
done
"$VOMEX_BATCH" --summarize "$out"
