#!/bin/bash
# cvxres gen writes what a script asks for; cvxres list prints its rows; bad scripts exit 2;
# read prints resources in the script's form; images round-trip through their text form; what
# gen writes is decompiled by windres, linked by cvxlink and listed by wrestool.
set -u
cvxres=$1
dir=$2
cvxlink=$3
mingw_as=$4
wrestool=$5
windres=$6
icotool=$7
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

# A script with a refused operation prints its error, exits 1 and writes no file: neither a new
# one nor over the file of an earlier run, which stays as it was.
deep_menu=$'menu 1 ""'
for depth in $(seq 0 32); do deep_menu+=$'\n'"item $depth $((depth + 1)) \"m\" 1 0"; done
deep_menu+=$'\nendmenu'
refusals=(
  'strings 5 "a" 5 "b"|gen_strings: Duplicate string id 5'
  "icon $dir/missing.ico 1 \"\"|gen_icon: Cannot read $dir/missing.ico"
  "$deep_menu|gen_menu: Menu is nested too deeply"
  'strings 70000 "a"|gen_strings: Resource id 70000 is out of range'
  $'strings 3 "x"\nstrings 5 "a" 5 "b"|gen_strings: Duplicate string id 5'
)
for row in "${refusals[@]}"; do
  script=${row%|*} error=${row##*|}
  printf '%s\n' "$script" >"$dir/refused.txt"
  rm -f "$dir/refused.res"
  output=$("$cvxres" gen "$dir/refused.res" "$dir/refused.txt")
  check "refused '$error' exits 1" 1 $?
  check "refused '$error' prints its error" "error 6005: $error" "$(head -1 <<<"$output")"
  [[ ! -e "$dir/refused.res" ]] || check "refused '$error' writes no file" "(no file)" "$(ls "$dir/refused.res")"
  cp "$dir/good.res" "$dir/refused.res"
  "$cvxres" gen "$dir/refused.res" "$dir/refused.txt" >/dev/null
  cmp -s "$dir/good.res" "$dir/refused.res" || check "refused '$error' leaves the earlier file" "same" "changed"
done
[[ -z "$(ls "$dir" | grep -F .new-)" ]] || check "no temporary file is left" "" "$(ls "$dir" | grep -F .new-)"

printf '%s\n' "addres $dir/good.res" 'strings 3 "x"' >"$dir/files.txt"
check "file operations" "" "$("$cvxres" gen "$dir/files.res" "$dir/files.txt")"
check "added file's rows come first" \
  $'6\t\n101\t\n6\t\n102\t\n9\t\n105\t\n99\t\n101\t\n4\t\n101\tM\xc3\x89NU\n6\t\n101\t\nstatus 0' \
  "$("$cvxres" list "$dir/files.res")"

check "read prints the located bytes and the strings" $'offset 136 size 42\n17\tt\xc3\xa9"n\\' \
  "$("$cvxres" read "$dir/good.res" 6 2)"
"$cvxres" read "$dir/good.res" 6 9 >/dev/null
check "read of a missing resource exits 1" 1 $?

for bad in 'strings 1' 'strings 1 "open' 'strings x "a"' 'accel 5 2 66' 'manifest a' 'strings 1 "\q"' 'frobnicate 1' 'icon x.ico "1" "a"' 'addres' \
  'menu 1 ""' $'menu 1 ""\nitem 1 5 "a" 1 0\nendmenu' $'menu 1 ""\nseparator 0\nitem 1 5 "a" 1 0\nendmenu' \
  $'menu 1 ""\nitem 0 5 "a" 1\nendmenu' $'dialog 1 ""\nwindef 6 0 0 10 10 "" 0' 'windef 6 0 0 10 10 "" 0' \
  $'dialog 1 ""\nwindef 6 0 0 10 10 "" 0\nwindef 19 1 1 5 5 "x" 1\nenddialog' $'dialog 1 ""\nenddialog' \
  $'version\nfixed 1.2.3 1.2.3.4 0 0 0 0 0\nendversion' $'version\npair "a" "b"\nendversion' 'version'; do
  printf '%s\n' "$bad" >"$dir/bad.txt"
  "$cvxres" gen "$dir/bad.res" "$dir/bad.txt" >/dev/null
  check "malformed line '$bad' exits 2" 2 $?
done
# Linked into an image, the resources list as the outside lister lists them: a type row for each
# standard type with one row per resource, 99 for any other type, no rows for groups.
expected_rows() {
  "$wrestool" -l "$1" | LC_ALL=C sed -E "s/^--type=([^ ]*) --name=([^ ]*) .*/\1 \2/" | awk '
    function standard(t) { return t ~ /^[0-9]+$/ && t != 0 && t != 7 && t != 8 && t != 11 && t != 13 && t <= 16 }
    $1 == 12 || $1 == 14 { next }
    $1 != last { if (standard($1)) print $1; else print "99"; last = $1 }
    standard($1) { print ($2 ~ /^[0-9]+$/ ? 100 + $2 : "name") }'
  echo "status 0"
}
# A resource named by a string has the row 100 + the low bits of its name's offset: any value.
compare_with_lister() { # what, image
  expected_rows "$2" >"$2.expected"
  "$cvxres" list "$2" | cut -f1 >"$2.actual"
  check "$1" "$(cat "$2.expected")" \
    "$(paste "$2.expected" "$2.actual" | awk -F'\t' '{ print ($1 == "name" && $2 >= 100 ? "name" : $2) }')"
}
printf '  .text\n  .globl _start\n_start: ret\n' >"$dir/start.s"
"$mingw_as" "$dir/start.s" -o "$dir/start.obj"
(cd "$dir" && "$cvxlink" -TP -E_start start.obj files.res -Oimage.exe >/dev/null)
compare_with_lister "image lists as the outside lister lists it" "$dir/image.exe"
located=$("$cvxres" read "$dir/image.exe" 6 2)
check "image string table is read" $'17\tt\xc3\xa9"n\\' "$(tail -n +2 <<<"$located")"
read -r _ offset _ size <<<"$located"
check "image resource is located where the outside lister finds it" \
  "$("$wrestool" -x --raw --type=6 --name=2 "$dir/image.exe" | od -An -tx1)" \
  "$(dd if="$dir/image.exe" bs=1 skip="$offset" count="$size" 2>/dev/null | od -An -tx1)"

# Images: the text form written as a file and read back; flood fill; outside readers.
palette16='palette 000000 800000 008000 808000 000080 800080 008080 808080 c0c0c0 ff0000 00ff00 ffff00 0000ff ff00ff 00ffff ffffff'
printf '%s\n' 'bitmap 3 2 16' "$palette16" 'row 1 2 3' 'row f 0 0' >"$dir/b.txt"
"$cvxres" image write-bmp "$dir/b.txt" "$dir/b.bmp"
check "bitmap reads back" "$(cat "$dir/b.txt")" "$("$cvxres" image read-bmp "$dir/b.bmp")"
check "file reads the bitmap" "PC bitmap, Windows 3.x format, 3 x 2 x 4" "$(file -b "$dir/b.bmp" | cut -d, -f1-3)"
"$cvxres" image fill "$dir/b.bmp" 2 2 9 "$dir/filled.bmp"
check "fill paints the region" $'row 1 2 3\nrow f 9 9' "$("$cvxres" image read-bmp "$dir/filled.bmp" | tail -2)"
"$cvxres" image fill "$dir/b.bmp" 4 1 9 "$dir/filled.bmp" >/dev/null
check "fill outside the image exits 2" 2 $?
{
  printf '%s\n' 'icon 32 32 16' "$palette16"
  for ((y = 0; y < 32; y++)); do
    printf 'row'
    # (transparent left of the diagonal; no command substitution per pixel, which cost a process each)
    for ((x = 0; x < 32; x++)); do
      transparent=
      ((x < y)) && transparent=t
      printf ' %x%s' $(((x + y) % 16)) "$transparent"
    done
    echo
  done
} >"$dir/i.txt"
"$cvxres" image write-ico "$dir/i.txt" "$dir/i.ico"
check "icon reads back" "$(cat "$dir/i.txt")" "$("$cvxres" image read-ico "$dir/i.ico")"
check "icotool lists the icon" "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16" \
  "$("$icotool" -l "$dir/i.ico")"
{
  printf '%s\n' 'cursor 32 32 2 5 4' 'palette 000000 ffffff'
  for ((y = 0; y < 32; y++)); do
    printf 'row'
    for ((x = 0; x < 32; x++)); do printf ' %s' $((x == y)); done
    echo
  done
} >"$dir/c.txt"
"$cvxres" image write-cur "$dir/c.txt" "$dir/c.cur"
check "cursor reads back" "$(cat "$dir/c.txt")" "$("$cvxres" image read-cur "$dir/c.cur")"
check "cursor info" "cursor width 32 height 32 colours 2 hotspot 5 4" "$("$cvxres" image info "$dir/c.cur")"

# Every kind written by gen, read back in the script's form, decompiled by windres, linked and
# listed by the outside lister.
cat >"$dir/all.txt" <<EOF
version
fixed 1.2.3.4 5.6.7.8 0x3f 0 4 1 0
block 0x409 1200
pair "Built" "12:00"
pair "CompanyName" "Corvex"
endversion
dialog 100 ""
windef 6 0 0 200 100 "Settings" 0
font 8 "Tahoma"
windef 8 10 70 50 14 "OK" 1 26 23
windef 19 120 10 20 20 "5" 3
windef 20 10 30 100 12 "text" 4 "Spinny" 1
enddialog
menu 1 ""
item 0 100 "Go" 1 0
item 0 0 "File" 1 0
item 1 101 "Open" 0 1
separator 1
item 0 200 "Help" 1 2
endmenu
accel 5 2 66 20
strings 1 "one"
icon $dir/i.ico 7 ""
cursor $dir/c.cur 8 ""
bitmap $dir/b.bmp 9 ""
manifest "<a/>"
EOF
check "gen writes every kind" "" "$("$cvxres" gen "$dir/all.res" "$dir/all.txt")"
check "dialog reads back" "$(printf '%s\n' 'windef 6 0 0 200 100 "Settings" 0 13 10' 'font 8 "Tahoma"' \
  'windef 8 10 70 50 14 "OK" 1 26 10 13 23' 'windef 19 120 10 20 20 "5" 3 10 13' \
  'windef 20 10 30 100 12 "text" 4 "Spinny" 10 13 1')" "$("$cvxres" read "$dir/all.res" 5 100 | tail -n +2)"
check "menu reads back" "$(sed -n '/^menu/,/^endmenu/p' "$dir/all.txt" | sed '1d;$d')" \
  "$("$cvxres" read "$dir/all.res" 4 1 | tail -n +2)"
check "version reads back" "$(printf '%s\n' 'fixed 1.2.3.4 5.6.7.8 0x3f 0x0 0x4 0x1 0x0' 'block 0x409 1200' \
  'pair "Built" "12:00"' 'pair "CompanyName" "Corvex"')" "$("$cvxres" read "$dir/all.res" 16 1 | tail -n +2)"
check "stamp replaces the first value" 1 "$("$cvxres" stamp "$dir/all.res" Built "13:45:59")"
check "stamp keeps the value's room" 'pair "Built" "13:45"' "$("$cvxres" read "$dir/all.res" 16 1 | grep Built)"
check "stamp of another key" 0 "$("$cvxres" stamp "$dir/all.res" CompanyName x)"
windres_rc=$("$windres" -J res -O rc "$dir/all.res" 2>&1)
for expected in 'STYLE 0x900000c0' 'FONT 8, "Tahoma"' 'DEFPUSHBUTTON "OK", 1, 10, 70, 50, 14, 0x54010001' \
  'ICON 5, 3, 120, 10, 20, 20, 0x54000003' 'CONTROL "text", 4, "Spinny", 0x54800000, 10, 30, 100, 12' \
  '1 MENU' '    MENUITEM "Open", 101, CHECKED, GRAYED, INACTIVE' '  MENUITEM "Help", 200, HELP' \
  'FILEVERSION 1, 2, 3, 4' 'VALUE "Built", "13:45"' 'VALUE "Translation", 0x409, 1200' '7 14 /* RT_GROUP_ICON */' \
  '8 12 /* RT_GROUP_CURSOR */' '9 2 /* RT_BITMAP */' 'L"\x613c\x3e2f"'; do
  [[ $windres_rc == *"$expected"* ]] || check "windres decompiles what gen wrote" "$expected" "(not found)"
done
(cd "$dir" && "$cvxlink" -TP -E_start start.obj all.res -Oall.exe >/dev/null)
compare_with_lister "every kind linked lists as the outside lister lists it" "$dir/all.exe"
check "icon image row named by its group" $'101\t7' "$("$cvxres" list "$dir/all.exe" | sed -n '/^3\t/{n;p}')"
"$cvxres" extract "$dir/all.exe" 3 1 "$dir/extracted.ico"
check "extracted icon reads as written" "$(cat "$dir/i.txt")" "$("$cvxres" image read-ico "$dir/extracted.ico")"
"$cvxres" extract "$dir/all.res" 1 1 "$dir/extracted.cur"
check "extracted cursor keeps its hot spot" "cursor width 32 height 32 colours 2 hotspot 5 4" \
  "$("$cvxres" image info "$dir/extracted.cur")"
"$cvxres" extract "$dir/all.res" 2 9 "$dir/extracted.bmp"
check "extracted bitmap is the bitmap file" "$(od -An -tx1 "$dir/b.bmp")" "$(od -An -tx1 "$dir/extracted.bmp")"

exit $((failures > 0))
