#!/usr/bin/env bash
# Headers are rewritten only when their text changes: a second run over unchanged sources keeps
# every header's time stamp, and a changed predicate rewrites that one header alone.
#   headerFiles.sh <cvxc> <shapes.cvx> <scratch directory>
set -uo pipefail
cvxc=$1 source=$2 work=$3/headerFiles
rm -rf "$work" && mkdir -p "$work/hdr" && cp "$source" "$work/shapes.cvx" || exit 1
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
run() { "$cvxc" /L:STAT- /CVX2C:hdr shapes.cvx > .stdout 2>&1 || { fail "cvxc failed"; cat .stdout; }; }
stamps() { for f in hdr/*; do printf '%s %s\n' "$(stat -c %Y "$f")" "$f"; done; }

run
[ "$(ls hdr | wc -l)" -eq 7 ] || fail "expected 7 headers (one per scope), found: $(ls hdr)"
touch -d '2001-01-01 00:00:00' hdr/*
before=$(stamps)
run
[ "$(stamps)" = "$before" ] || { fail "an unchanged header was rewritten"; diff <(echo "$before") <(stamps); }

sed -i 's/    draw : (canvas C)./    paint : (canvas C)./' shapes.cvx
run
changed=$(diff <(echo "$before") <(stamps) | grep '^>' | sed 's/^> [0-9]* //')
[ "$changed" = 'hdr/shapes.cvx.geo$shapeDrawer.interface.hpp' ] ||
  fail "expected only the shapeDrawer header to be rewritten, rewritten: $changed"
grep -q 'paint__RAVAVE__1' 'hdr/shapes.cvx.geo$shapeDrawer.interface.hpp' || fail "the new predicate is missing"
[ "$failed" -eq 0 ] && echo ok
exit "$failed"
