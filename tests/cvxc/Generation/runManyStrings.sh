#!/usr/bin/env bash
# A unit with more distinct strings than an object file can number sections: cvxc writes it with
# the first strings in COMDAT sections of their own under their public names and the rest packed
# into one shared "CVXStrs" section under names of the object alone. llvm-readobj reads the
# object's section table and llvm-objdump its symbols (GNU objdump reads so many COMDAT sections in
# time that grows with their square: its section listing took over 20 processor-seconds, its
# symbol listing about 45, LLVM's readers a fifth of one together); cvxlink links it; the
# program backtracks through all its strings and checks each one's text with start.s (outside
# assembler), so strings from both ends of the table are read at run time.
# usage: runManyStrings.sh CVXC CVXLINK CVXEXEC EMULATOR STARTUP_OBJECT WORK_DIR SOURCE_DIR [COUNT [STEP]]
# SOURCE_DIR holds start.s and texts.cvx, the fixed part of the source; the clauses of COUNT
# strings w0 ... w<COUNT-1> are generated here. STEP "compile" writes the object into WORK_DIR,
# "object" reads it with the outside tools, "run" links and runs it (both after "compile", which
# they do not repeat); "all" (the default) does the three.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/importLibraries.sh"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
cvxc=$(absolute "$1") cvxlink=$(absolute "$2") cvxexec=$(absolute "$3") emulator=$4 startup=$(absolute "$5")
work=$6 sources=$7 count=${8:-50000} step=${9:-all}
fail() { echo "FAIL: $*"; exit 1; }
case $step in
  all | compile | object | run) ;;
  *) fail "unknown step '$step'" ;;
esac
doing() { [ "$step" = all ] || [ "$step" = "$1" ]; }

if doing compile; then
rm -rf "$work" && mkdir -p "$work" && cp "$sources"/* "$work"/ && cd "$work" || exit 1
{
  cat texts.cvx
  echo "    count() = $count."
  awk -v n="$count" 'BEGIN { for (k = 0; k < n; k++) printf "    text(%d, \"w%d\").\n", k, k }'
  echo "end implement texts"
} > main.cvx

# Without debug information: its line numbers of 50,000 clauses would pass the format's limit.
"$cvxc" /DEBUG:OFF /L:STAT- main.cvx > main.listing || { tail -20 main.listing; fail "cvxc main.cvx"; }
fi
cd "$work" && [ -f main.obj ] || fail "no main.obj in $work (the compile step comes first)"

if doing object; then
# The object: within the section limit, the first string global in a COMDAT section of its own,
# the last one a symbol of this object in the shared section, which is not COMDAT.
llvm-readobj --sections main.obj > headers.txt 2> headers.err || fail "llvm-readobj --sections: $(head -3 headers.err)"
[ -s headers.err ] && fail "llvm-readobj --sections complained: $(head -3 headers.err)"
# A line per section: its number (from 1, as the symbol listing numbers them), name and flags.
awk '/^  Section \{/ { number = ""; name = ""; flags = "" }
     /^    Number: / { number = $2 }
     /^    Name: / { name = $2 }
     /^      IMAGE_SCN_/ { flags = flags " " $1 }
     /^  \}/ { print number, name flags }' headers.txt > sections.txt
sections=$(wc -l < sections.txt)
[ "$sections" -le 32767 ] || fail "$sections sections"
llvm-objdump -t main.obj > symbols.txt 2> symbols.err || fail "llvm-objdump -t: $(head -3 symbols.err)"
[ -s symbols.err ] && fail "llvm-objdump -t complained: $(head -3 symbols.err)"
first=$(grep -F ' $$str$' symbols.txt | grep -F '$w0$$' | head -1)
last=$(grep -F ' $$str$' symbols.txt | grep -F "\$w$((count - 1))\$\$" | head -1)
[[ "$first" == *"(scl   2)"* ]] || fail "w0 is not a global symbol: $first"
[[ "$last" == *"(scl   3)"* ]] || fail "w$((count - 1)) is not a symbol of the object alone: $last"
shared=$(sed -E 's/.*\(sec +([0-9]+)\).*/\1/' <<< "$last")
own=$(sed -E 's/.*\(sec +([0-9]+)\).*/\1/' <<< "$first")
section() { awk -v n="$1" '$1 == n { print $0 " " }' sections.txt; }
[[ "$(section "$own")" == "$own CVXStrs "*" IMAGE_SCN_LNK_COMDAT "* ]] ||
  fail "w0's section is not a COMDAT section CVXStrs: $(section "$own")"
[[ "$(section "$shared")" == "$shared CVXStrs "* ]] || fail "w$((count - 1))'s section is not CVXStrs: $(section "$shared")"
[[ "$(section "$shared")" == *" IMAGE_SCN_LNK_COMDAT "* ]] && fail "the shared section is COMDAT"
[[ "$(section "$shared")" == *" IMAGE_SCN_ALIGN_4BYTES "* ]] || fail "the shared section is not 4-byte aligned"
echo "main.obj: $sections sections"
fi

if doing run; then
makeImportLibraries
i686-w64-mingw32-as --32 -o start.obj start.s || fail "assembling start.s"
"$cvxlink" -TP -SCUI -E_CVXStartUp@0 -Omain.exe "$startup" main.obj start.obj cvxkern.lib cvxrun.lib \
  kernel32.lib > link.txt || { cat link.txt; fail "linking"; }

timeout 300 "$emulator" "$cvxexec" main.exe
code=$?
[ "$code" = 7 ] || fail "main.exe exited with $code, expected 7 (all $count strings read back)"
echo "main.exe read back all $count strings"
fi
