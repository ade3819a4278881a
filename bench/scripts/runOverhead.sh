#!/usr/bin/env bash
# The overhead of scripts/run on built trees: the time of `scripts/run examples/countdown42.cvx`
# less the time of the program itself (its image run directly by cvxexec), against the goal of
# 3 seconds; and the parts of that overhead: bringing the tools up to date (ninja in both trees),
# compiling and linking. The import libraries are made once before the timing, as every run after
# the first finds them made. Each figure is the best of five runs.
# Usage: bench/scripts/runOverhead.sh (from any folder; the trees are build/host and build/i386).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/scripts/run
program=$root/examples/countdown42.cvx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CVX_RUN_DIR=$work/countdown42
seconds() { # command... : the best of five runs, in seconds
  local best=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; end=$(date +%s.%N)
    best=$(echo "$end - $start" | bc -l | awk -v b="$best" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$best"
}
"$run" "$program" > /dev/null 2>&1 || true
whole=$(seconds "$run" "$program")
image=$(seconds qemu-i386-static "$root/build/i386/src/cvxexec/cvxexec" "$CVX_RUN_DIR/countdown42.exe")
tools=$(seconds bash -c "ninja -C '$root/build/host' cvxc cvxlink && ninja -C '$root/build/i386' cvxexec cvxstartup")
compile=$(seconds "$root/build/host/src/cvxc/cvxc" /L:STAT- /DEBug:LINENO "/OBjectdir:$work" "$program")
link=$(seconds bash -c "cd '$CVX_RUN_DIR' && '$root/build/host/src/cvxlink/cvxlink' -TP -d -SCUI -E_CVXStartUp@0 \
  -Obench.exe '$root/build/i386/src/startup/cvxstartup.obj' countdown42.obj '$work'/.libraries/*.lib")
overhead=$(echo "$whole - $image" | bc -l)
printf 'scripts/run, whole:        %6.2f s\n' "$whole"
printf 'the program alone:         %6.2f s\n' "$image"
printf 'overhead:                  %6.2f s  (%.2f of the 3 s goal)\n' "$overhead" "$(echo "$overhead / 3" | bc -l)"
printf '  tools up to date (ninja): %5.2f s\n' "$tools"
printf '  compile:                  %5.2f s\n' "$compile"
printf '  link:                     %5.2f s\n' "$link"
