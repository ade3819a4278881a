#!/usr/bin/env bash
# Inputs at the edges: a scope with thousands of members, one with hundreds of domains, a name
# too long for a file name, names outside ASCII (one the ANSI code page holds, one it does not),
# and a type nested 2000 deep generated on a 1 MB stack. Each gives a header or a clear c025,
# never a crash or a partial file.
#   badInput.sh <cvxc> <scratch directory>
set -uo pipefail
cvxc=$1 work=$2/badInput
rm -rf "$work" && mkdir -p "$work/hdr" && cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
compile() { (ulimit -s 1024 && "$cvxc" /L:STAT- /CVX2C:hdr "$1" > "$1.out" 2>&1); echo $?; }
repeat() { printf "%${2}s" '' | tr ' ' "$1"; }

{ echo "class many"; echo "predicates"
  for i in $(seq 1 3000); do echo "    p$i : (integer X) language c."; done
  echo "end class many"; } > many.cvx
[ "$(compile many.cvx)" = 0 ] || fail "many members: $(cat many.cvx.out)"
[ "$(grep -c '^	static  void __cdecl p[0-9]*( _builtIn_class::integer X);' hdr/many.cvx.many.class.hpp)" = 3000 ] ||
  fail "many members: not every predicate is declared"

# Many domains, each named by its own predicate: each name refers to its own domain.
{ echo "class wide"; echo "domains"
  for i in $(seq 1 600); do echo "    d$i = integer."; done
  echo "predicates"
  for i in $(seq 1 600); do echo "    q$i : (d$i X) -> d$i language c."; done
  echo "end class wide"; } > wide.cvx
[ "$(compile wide.cvx)" = 0 ] || fail "many domains: $(cat wide.cvx.out)"
[ "$(grep -cE '^	static  wide_class::d([0-9]+) __cdecl q\1\( wide_class::d\1 X\);' hdr/wide.cvx.wide.class.hpp)" = 600 ] ||
  fail "many domains: a predicate names another domain"

long=$(repeat a 1000)
printf 'class %s\nend class %s\n' "$long" "$long" > long.cvx
[ "$(compile long.cvx)" = 2 ] || fail "long name: expected exit code 2"
grep -q "^long.cvx(1,7) : fatal c025: Error during the file operation. File name: 'hdr\\\\long.cvx.$long.class.hpp'. Operation: 'Save Cvx2C file'. System message: .*long" long.cvx.out ||
  fail "long name: no c025 naming the file: $(cut -c1-200 long.cvx.out)"
[ -z "$(ls hdr | grep long)" ] || fail "long name: a file was left"

printf 'class caf\xc3\xa9\npredicates\n    na\xc3\xafve : () language c.\nend class caf\xc3\xa9\n' > intl.cvx
printf 'class \xd0\xb7\xd0\xb2\xd0\xb5\xd0\xb7\xd0\xb4\xd0\xb0\nend class \xd0\xb7\xd0\xb2\xd0\xb5\xd0\xb7\xd0\xb4\xd0\xb0\n' >> intl.cvx
[ "$(compile intl.cvx)" = 2 ] || fail "non-Latin names: expected exit code 2"
printf '#pragma once\r\n\r\nclass caf\xe9_class {\r\npublic:\r\n\tstatic  void __cdecl na\xefve();\r\n\t\r\n};\r\n' > expected.hpp
cmp -s expected.hpp "hdr/intl.cvx.café.class.hpp" || fail "non-Latin names: the code-page header differs"
grep -q "File name: 'hdr\\\\intl.cvx.звезда.class.hpp'. Operation: 'Save Cvx2C file'. System message: The header holds characters that the ANSI code page cannot represent." intl.cvx.out ||
  fail "non-Latin names: no c025 for the name outside the code page: $(cat intl.cvx.out)"
[ "$(ls hdr | grep -c intl)" = 1 ] || fail "non-Latin names: expected exactly one header"

printf 'class deep\ndomains\n    nest = integer%s.\npredicates\n    take : (nest N) language c.\nend class deep\n' \
  "$(repeat '*' 2000)" > deep.cvx
[ "$(compile deep.cvx)" = 0 ] || fail "deep type: $(cut -c1-200 deep.cvx.out)"
[ "$(grep -o '__list_struct< ' hdr/deep.cvx.deep.class.hpp | wc -l)" = 2000 ] || fail "deep type: the type text is cut"

[ "$failed" -eq 0 ] && echo ok
exit "$failed"
