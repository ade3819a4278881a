#!/usr/bin/env bash
# Runs cvxc /CVX2C:hdr on one golden case and checks the headers it writes byte for byte against
# the case's expect/ folder (hand-written: CR LF line ends, tabs), then compiles the expected
# headers, in the order the case's "includes" file gives, and the case's uses.cpp if it has one,
# with the i386 Linux and the i686 Windows C++ compilers after the prelude. A header left out of
# "includes" is compared only: the prelude defines each built-in domain in one spelling, so a header
# that spells one in other letter cases (as the source does) names types it does not define.
#   goldenHeaders.sh <cvxc> <prelude> <case directory> <scratch directory>
# Exit code 77 (skipped) when a compiler is missing.
set -uo pipefail
cvxc=$1 prelude=$2 case_dir=$(cd "$3" && pwd) scratch=$4
name=$(basename "$case_dir")
work="$scratch/$name"
rm -rf "$work" && mkdir -p "$work/hdr" || exit 1
cp "$case_dir"/*.cvx "$work/"
failed=0
fail() { echo "FAIL [$name]: $*"; failed=1; }

sources=$(cd "$case_dir" && ls *.cvx)
(cd "$work" && "$cvxc" /L:STAT- /CVX2C:hdr $sources > .stdout 2>&1)
code=$?
[ "$code" = 0 ] || { fail "cvxc exit code $code"; cat "$work/.stdout"; }

expected=$(cd "$case_dir/expect" && ls | sort)
written=$(cd "$work/hdr" && ls -A | sort)
[ "$expected" = "$written" ] || { fail "written headers differ"; diff <(echo "$expected") <(echo "$written"); }
for header in $expected; do
  [ -f "$work/hdr/$header" ] || continue
  cmp -s "$case_dir/expect/$header" "$work/hdr/$header" ||
    { fail "$header differs"; diff "$case_dir/expect/$header" "$work/hdr/$header" | head -20; }
  # Every line of a golden ends in CR LF.
  perl -0777 -ne 'exit 1 if /(?<!\r)\n|\r(?!\n)|[^\n]\z/' "$case_dir/expect/$header" ||
    fail "golden $header has a line without CR LF"
done

unit="$work/allHeaders.cpp"
: > "$unit"
while IFS= read -r header; do
  [ -n "$header" ] && printf '#include "%s"\n' "$case_dir/expect/$header" >> "$unit"
done < "$case_dir/includes"
# What C++ code does with the declarations, where the case shows it.
[ -f "$case_dir/uses.cpp" ] && printf '#include "%s"\n' "$case_dir/uses.cpp" >> "$unit"
skipped=0
for compiler in "g++ -m32" "i686-w64-mingw32-g++"; do
  if ! command -v ${compiler%% *} > /dev/null; then
    echo "SKIP [$name]: ${compiler%% *} is not installed (scripts/bootstrap installs it)"
    skipped=1
    continue
  fi
  $compiler -std=c++11 -fsyntax-only -Wall -Werror -include "$prelude" "$unit" ||
    fail "the headers do not compile with $compiler"
done
[ "$failed" -eq 0 ] || exit 1
[ "$skipped" -eq 0 ] || exit 77
echo "ok [$name]"
