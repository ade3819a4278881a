#!/usr/bin/env bash
# The case client and server: cases run in copies of one resident server of their program, each
# copy made fresh for its case; a failure names its case and shows its output; a crash ends only
# its case and is reported with its signal; a case that changes folder does not move the next; a
# rebuilt program is not served by its old server; three cases asked for at once run at once; the
# program's listing and CVX_CASE_SERVER=off run the program itself; a server started by hand ends
# when idle.
# usage: caseServerTest.sh CLIENT FIXTURE_PROGRAM WORK_DIR
set -u
client=$1 fixture=$2 work=$3
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp "$fixture" program || exit 1
export CVX_CASE_SERVER_IDLE_MS=3000
run() { "$client" ./program "--gtest_filter=fixture.$1" --gtest_also_run_disabled_tests > "$1${2:-}.out" 2>&1; }
server() { sed -n 's/^process [0-9]* parent \([0-9]*\)$/\1/p' "$1"; }
own() { sed -n 's/^process \([0-9]*\) parent [0-9]*$/\1/p' "$1"; }

run passes || fail "passes: $(cat passes.out)"
grep -q '^\[       OK \] fixture.passes' passes.out || fail "no OK line: $(cat passes.out)"
first=$(server passes.out) first_case=$(own passes.out)
run passes || fail "passes again"
[ "$(server passes.out)" = "$first" ] || fail "the second case was not run by the same server"
[ "$(own passes.out)" != "$first_case" ] || fail "the second case ran in the first one's copy"
run countsRuns && run countsRuns .2 || fail "countsRuns"
grep -qx 'runs 1' countsRuns.out && grep -qx 'runs 1' countsRuns.2.out || fail "a case saw another's state"

run fails && fail "a failing case exited 0"
grep -q 'the failure text' fails.out || fail "the failure's message is missing: $(cat fails.out)"
grep -q '^\[  FAILED  \] fixture.fails' fails.out || fail "the failure does not name its case"

run crashes && fail "a crashing case exited 0"
grep -q 'about to crash' crashes.out || fail "the crashing case's output is missing: $(cat crashes.out)"
grep -q 'fixture.crashes was ended by signal 6' crashes.out || fail "the crash is not reported: $(cat crashes.out)"
run exits
[ $? = 4 ] || fail "a case's exit code was not passed on: $(cat exits.out)"
run passes || fail "passes after the crash: $(cat passes.out)"
[ "$(server passes.out)" = "$first" ] || fail "the crash ended the server"

run changesFolder || fail "changesFolder: $(cat changesFolder.out)"
run printsFolder || fail "printsFolder"
grep -qx "folder $work" printsFolder.out || fail "the next case ran in: $(cat printsFolder.out)"

cp "$fixture" program.new && mv program.new program || exit 1
run passes || fail "passes after the rebuild"
rebuilt=$(server passes.out)
[ -n "$rebuilt" ] && [ "$rebuilt" != "$first" ] || fail "the old server served the rebuilt program"

export CVX_FIXTURE_MEETING=$work/meeting
pids=()
for i in 1 2 3; do
  run meets ".$i" &
  pids+=($!)
done
for i in 1 2 3; do wait "${pids[$((i - 1))]}" || fail "three cases at once: $(cat meets.$i.out)"; done

"$client" ./program --gtest_list_tests > list.out 2>&1 || fail "the listing"
grep -q '^  passes' list.out || fail "the listing: $(cat list.out)"
CVX_CASE_SERVER=off run passes || fail "passes with the server off"
[ "$(server passes.out)" != "$rebuilt" ] || fail "with the server off, the case was run by the server"
# A server started by hand, without the descriptor a client reports on, serves its program's cases
# and ends when idle.
cp "$fixture" byHand || exit 1
address=$(CVX_CASE_SERVER=off "$client" ./byHand --gtest_filter=fixture.printsAddress | sed -n 's/^address //p')
[ -n "$address" ] || fail "no server address"
CVX_CASE_SERVER_IDLE_MS=1000 ./byHand "--cvx-case-server=$address" 3>&- > /dev/null 2>&1 &
byHand=$!
for ((tries = 0; tries < 100; tries++)); do
  grep -qF "@$address" /proc/net/unix && break
  sleep 0.1
done
grep -qF "@$address" /proc/net/unix || fail "a server started by hand does not listen"
"$client" ./byHand --gtest_filter=fixture.passes > byHand.out 2>&1 || fail "a case of byHand: $(cat byHand.out)"
[ "$(server byHand.out)" = "$byHand" ] || fail "the case was not run by the server started by hand"
timeout 20 tail --pid="$byHand" -f /dev/null || fail "a server started by hand does not end when idle"
wait "$byHand" || fail "a server started by hand ended with $?"
echo "case server: all checks passed"
