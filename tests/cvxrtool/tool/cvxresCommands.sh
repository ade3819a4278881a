#!/bin/bash
# cvxres gen writes what a script asks for; cvxres list prints its rows; bad scripts exit 2.
set -u
cvxres=$1
dir=$2
cvxlink=$3
mingw_as=$4
wrestool=$5
failures=0
check() { # what, expected, actual
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1"; echo "expected:"; echo "$2"; echo "actual:"; echo "$3"; failures=$((failures + 1))
  fi
}

printf '%s\n' 'strings 1 "one" 0x11 "t\u00e9\"n\\"' 'accel 5 2 66 20' '' 'manifest "<a/>\n"' \
  'menu 0 "M\u00c9NU"' 'item 0 0 "File" 1 0' 'item 1 100 "Open" 1 0' 'separator 1' 'item 0 200 "Help" 1 2' 'endmenu' \
  >"$dir/good.txt"
check "gen runs a good script" "" "$("$cvxres" gen "$dir/good.res" "$dir/good.txt")"
check "list prints rows and status" \
  $'6\t\n101\t\n6\t\n102\t\n9\t\n105\t\n99\t\n101\t\n4\t\n101\tM\xc3\x89NU\nstatus 0' \
  "$("$cvxres" list "$dir/good.res")"
check "missing file" "status 2" "$("$cvxres" list "$dir/missing.res")"
check "other extension is not read" "status 0" "$("$cvxres" list "$dir/good.txt")"

printf 'strings 5 "a" 5 "b"\n' >"$dir/duplicate.txt"
check "refused operation prints its error" "error 6005: gen_strings: Duplicate string id 5" \
  "$("$cvxres" gen "$dir/duplicate.res" "$dir/duplicate.txt")"

printf '%s\n' "addres $dir/good.res" "icon $dir/missing.ico 1 \"\"" 'strings 3 "x"' >"$dir/files.txt"
check "file operations" "error 6005: gen_icon: Cannot read $dir/missing.ico" "$("$cvxres" gen "$dir/files.res" "$dir/files.txt")"
check "added file's rows come first" \
  $'6\t\n101\t\n6\t\n102\t\n9\t\n105\t\n99\t\n101\t\n4\t\n101\tM\xc3\x89NU\n6\t\n101\t\nstatus 0' \
  "$("$cvxres" list "$dir/files.res")"

check "read prints the located bytes and the strings" $'offset 136 size 42\n17\tt\xc3\xa9"n\\' \
  "$("$cvxres" read "$dir/good.res" 6 2)"
"$cvxres" read "$dir/good.res" 6 9 >/dev/null
check "read of a missing resource exits 1" 1 $?

for bad in 'strings 1' 'strings 1 "open' 'strings x "a"' 'accel 5 2 66' 'manifest a' 'strings 1 "\q"' 'frobnicate 1' 'icon x.ico "1" "a"' 'addres' \
  'menu 1 ""' $'menu 1 ""\nitem 1 5 "a" 1 0\nendmenu' $'menu 1 ""\nseparator 0\nitem 1 5 "a" 1 0\nendmenu' \
  $'menu 1 ""\nitem 0 5 "a" 1\nendmenu'; do
  printf '%s\n' "$bad" >"$dir/bad.txt"
  "$cvxres" gen "$dir/bad.res" "$dir/bad.txt" >/dev/null
  check "malformed line '$bad' exits 2" 2 $?
done
# Linked into an image, the resources list as the outside lister lists them: a type row for each
# standard type with one row per resource, 99 for any other type.
expected_rows() {
  "$wrestool" -l "$1" | LC_ALL=C sed -E "s/^--type=([^ ]*) --name=([^ ]*) .*/\1 \2/" | awk '
    function standard(t) { return t ~ /^[0-9]+$/ && t != 0 && t != 7 && t != 8 && t != 11 && t != 13 && t <= 16 }
    $1 != last { if (standard($1)) print $1 "\t"; else print "99\t"; last = $1 }
    standard($1) { print ($2 ~ /^[0-9]+$/ ? 100 + $2 : "name") "\t" }'
  echo "status 0"
}
printf '  .text\n  .globl _start\n_start: ret\n' >"$dir/start.s"
"$mingw_as" "$dir/start.s" -o "$dir/start.obj"
(cd "$dir" && "$cvxlink" -TP -E_start start.obj files.res -Oimage.exe >/dev/null)
# A resource named by a string has the row 100 + the low bits of its name's offset: any value.
expected_rows "$dir/image.exe" >"$dir/image.expected"
"$cvxres" list "$dir/image.exe" >"$dir/image.actual"
check "image lists as the outside lister lists it" "$(cat "$dir/image.expected")" \
  "$(paste "$dir/image.expected" "$dir/image.actual" | awk -F'\t' 'NF == 2 { print $2; next } { print ($1 == "name" && $3 >= 100 ? "name" : $3) "\t" $4 }')"
located=$("$cvxres" read "$dir/image.exe" 6 2)
check "image string table is read" $'17\tt\xc3\xa9"n\\' "$(tail -n +2 <<<"$located")"
read -r _ offset _ size <<<"$located"
check "image resource is located where the outside lister finds it" \
  "$("$wrestool" -x --raw --type=6 --name=2 "$dir/image.exe" | od -An -tx1)" \
  "$(dd if="$dir/image.exe" bs=1 skip="$offset" count="$size" 2>/dev/null | od -An -tx1)"

exit $((failures > 0))
