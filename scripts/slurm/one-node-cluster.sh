#!/usr/bin/env bash
# A throw-away Slurm cluster of this one machine, for the cluster test and the array job benchmark:
#
#   bash scripts/slurm/one-node-cluster.sh start DIR   # then: export SLURM_CONF=DIR/slurm.conf
#   bash scripts/slurm/one-node-cluster.sh stop DIR
#
# start writes a configuration, a munge key and the daemons' state, spool, log and pid files into DIR (made if
# missing; nothing goes to /etc or /run), and starts munged (as the munge user, on a socket in DIR), slurmctld
# (as the slurm user) and slurmd (as root), without systemd, on ports no other program listens on. It returns
# once the node takes jobs, or fails with a line "one-node-cluster: cannot start: REASON" after stopping what
# it started. stop ends the daemons DIR's pid files name, and nothing else.
#
# Needs root and the Debian packages slurm-wlm and munge. The node has the machine's CPUs and memory; tasks are
# not bound to cores (TaskPlugin=task/none, processes tracked without cgroups), so a program reads its CPUs
# from SLURM_CPUS_PER_TASK. Cores and memory are both consumable, with a default memory per CPU, so that
# tasks asking for little memory run side by side; the scheduler runs as soon as a job arrives rather than
# every few seconds, so that many short tasks are not kept waiting.
set -euo pipefail

say() { echo "one-node-cluster: $*" >&2; }

# The pid in the pid file of the daemon named, if that process is still the daemon: a stale file's pid may
# since have gone to another program.
pid_of() {
    local file=$1 daemon=$2 pid
    [ -s "$file" ] || return 0
    pid=$(cat "$file")
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$daemon" ] && echo "$pid" || true
}

stop() {
    local dir=$1 pid daemon
    local -A files=([slurmd]=$dir/run/slurmd.pid [slurmctld]=$dir/run/slurmctld.pid [munged]=$dir/munge/munged.pid)
    for daemon in slurmd slurmctld munged; do
        pid=$(pid_of "${files[$daemon]}" "$daemon")
        [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
    done
    for daemon in slurmd slurmctld munged; do
        pid=$(pid_of "${files[$daemon]}" "$daemon")
        if [ -n "$pid" ]; then
            for _ in $(seq 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "${files[$daemon]}"
    done
}

# A TCP port from 20000 to 59999 that nothing listens on.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        if ! grep -qi ":$(printf '%04X' "$port") 00000000:0000 0A" /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}

fail() {
    say "cannot start: $*"
    stop "$dir"
    exit 1
}

start() {
    dir=$1
    [ "$(id -u)" -eq 0 ] || { say "cannot start: slurmd must run as root"; exit 1; }
    for program in munged slurmctld slurmd sinfo runuser; do
        command -v "$program" >/dev/null || { say "cannot start: $program is not installed"; exit 1; }
    done
    id munge >/dev/null 2>&1 && id slurm >/dev/null 2>&1 ||
        { say "cannot start: the users munge and slurm do not exist (the packages make them)"; exit 1; }
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    chmod 755 "$dir"
    # The daemons' users must reach their files through every folder above DIR.
    local above=$dir
    while [ "$above" != / ]; do
        above=$(dirname "$above")
        runuser -u munge -- test -x "$above" ||
            { say "cannot start: the munge and slurm users cannot enter $above (chmod o+x it)"; exit 1; }
    done
    mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" "$dir/run"
    chown munge:munge "$dir/munge"
    chown slurm:slurm "$dir/state" "$dir/log" "$dir/run"
    if [ ! -s "$dir/munge/munge.key" ]; then
        dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
        chown munge:munge "$dir/munge/munge.key"
        chmod 400 "$dir/munge/munge.key"
    fi
    local node cpus memory
    node=$(hostname -s)
    read -r cpus memory < <(slurmd -C | sed -n '1{s/.*CPUs=\([0-9]*\).*RealMemory=\([0-9]*\).*/\1 \2/p}')
    [ -n "$cpus" ] && [ -n "$memory" ] || fail "slurmd -C does not give the machine's CPUs and memory"
    cat >"$dir/slurm.conf" <<EOF
ClusterName=vomex-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=slurm
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=$((memory / cpus))
SchedulerParameters=batch_sched_delay=0,sched_min_interval=100000
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$dir/slurm.conf
    runuser -u munge -- munged --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/munged.seed" \
        2>"$dir/log/munged.err" || fail "munged: $(tail -n 1 "$dir/log/munged.err")"
    slurmctld 2>"$dir/log/slurmctld.err" ||
        fail "slurmctld: $(tail -n 1 "$dir/log/slurmctld.err" "$dir/log/slurmctld.log" 2>/dev/null | grep . | tail -n 1)"
    slurmd -N "$node" 2>"$dir/log/slurmd.err" ||
        fail "slurmd: $(tail -n 1 "$dir/log/slurmd.err" "$dir/log/slurmd.log" 2>/dev/null | grep . | tail -n 1)"
    for _ in $(seq 100); do
        case $(sinfo -h -n "$node" -o %T 2>/dev/null) in
        idle*) return 0 ;;
        esac
        sleep 0.1
    done
    fail "the node did not come up within 10 s: $(grep -hi 'error' "$dir/log/slurmctld.log" "$dir/log/slurmd.log" 2>/dev/null | tail -n 1)"
}

case ${1:-} in
start) [ $# -eq 2 ] || { say "usage: $0 start DIR"; exit 2; }; start "$2" ;;
stop) [ $# -eq 2 ] || { say "usage: $0 stop DIR"; exit 2; }; stop "$2" ;;
*) say "usage: $0 start|stop DIR"; exit 2 ;;
esac
