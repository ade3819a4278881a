#!/bin/bash
# Runs the boundary check over its fixture: the check must fail and name exactly the fixture's two
# offences (a header of the system, a call of the environment), and not the platform's own file,
# the file compiled only by the Windows cross compiler, or our own functions named like a service.
set -uo pipefail
check=${1:?usage: fixtureTest.sh CHECK FIXTURE} fixture=${2:?usage: fixtureTest.sh CHECK FIXTURE}
expected="the operating system reached outside $fixture/platform (put the call behind src/platform):
cvxsample/directCall.cpp: includes a header of the system
cvxsample/environmentCall.cpp: calls the system"
if output=$(bash "$check" "$fixture"); then
  echo "the check passed a tree with offences"
  exit 1
fi
if [[ $output != "$expected" ]]; then
  printf 'reported:\n%s\nexpected:\n%s\n' "$output" "$expected"
  exit 1
fi
