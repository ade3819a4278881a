#!/usr/bin/env bash
# Compiles each program of a folder with cvxc and checks what it wrote against the program's
# NAME.expect, one check a line (blank lines and lines starting with # are skipped):
#   args: OPTIONS   cvxc's options before the source (default none)
#   exit: N         cvxc's expected exit code (default 0)
#   has: TEXT       TEXT occurs in the dump of the object
#   lacks: TEXT     TEXT occurs nowhere in that dump
#   count: N TEXT   N lines of the dump hold TEXT
#   bytes: SYMBOL HEX...  the bytes at the symbol, in groups of four as objdump -s shows them;
#                   "." in HEX stands for any digit (a word that a relocation fills, for example)
#   listing: TEXT   TEXT occurs in cvxc's listing
#   log: TEXT       a line of the diagnostic log NAME.diaglog (read as UTF-8, CR LF ends dropped)
#                   is exactly TEXT, tabs included
# The dump holds a line "section NAME flags=0xCHARACTERISTICS size=SIZE" for each section header,
# read from the file's bytes here, then what i686-w64-mingw32-objdump -t -r -s prints, with each
# relocation and contents line prefixed by its section's name ("CVXDBG: 0000 1000bc1b ...").
#   checkObjects.sh CVXC WORK_DIR PROGRAM.cvx...
set -u
cvxc=$1 work=$2
shift 2
failed=0

# Section headers straight from the COFF file: names longer than eight bytes are "/offset" into
# the string table that follows the symbol table.
section_headers() { # <object>
  perl -e '
    local $/; open(my $f, "<:raw", $ARGV[0]) or die "$ARGV[0]: $!"; my $b = <$f>;
    my ($machine, $count, $time, $symbols, $symbolCount, $optional) = unpack("vvVVVv", $b);
    my $strings = $symbols + 18 * $symbolCount;
    for my $i (0 .. $count - 1) {
      my ($name, $vsize, $vaddr, $size, $raw, $rel, $lines, $nrel, $nlines, $flags) =
        unpack("a8VVVVVVvvV", substr($b, 20 + $optional + 40 * $i, 40));
      $name =~ s/\0.*//s;
      $name = unpack("Z*", substr($b, $strings + $1)) if $name =~ m{^/(\d+)$};
      printf("section %s flags=0x%08X size=%d\n", $name, $flags, $size);
    }' "$1"
}

# The bytes at a symbol's value in its section, in groups of four ("08000000 90040000 ...").
symbol_bytes() { # <object> <symbol> <count>
  perl -e '
    local $/; open(my $f, "<:raw", $ARGV[0]) or die "$ARGV[0]: $!"; my $b = <$f>;
    my ($want, $count) = @ARGV[1, 2];
    my (undef, $sections, undef, $symbols, $symbolCount, $optional) = unpack("vvVVVv", $b);
    my $strings = $symbols + 18 * $symbolCount;
    for (my $i = 0; $i < $symbolCount; $i += 1 + $aux) {
      my $record = substr($b, $symbols + 18 * $i, 18);
      my ($short, $value, $section, $type, $class);
      ($short, $value, $section, $type, $class, $aux) = unpack("a8VsvCC", $record);
      my $name = unpack("V", $short) == 0 ? unpack("Z*", substr($b, $strings + unpack("x4V", $short)))
                                           : unpack("Z8", $short);
      next unless $name eq $want && $section > 0;
      my $raw = unpack("V", substr($b, 20 + $optional + 40 * ($section - 1) + 20, 4));
      my $hex = unpack("H*", substr($b, $raw + $value, $count));
      print join(" ", $hex =~ /(.{1,8})/g), "\n";
      exit 0;
    }
    exit 1;' "$1" "$2" "$3"
}

# Prefixes each line under "RELOCATION RECORDS FOR [S]:" or "Contents of section S:" with "S: ".
prefix_sections() {
  awk '/^RELOCATION RECORDS FOR \[/ { s = substr($0, 25); sub(/\]:$/, "", s); print; next }
       /^Contents of section / { s = substr($0, 21); sub(/:$/, "", s); print; next }
       /^SYMBOL TABLE:/ || /^$/ { s = ""; print; next }
       s != "" { sub(/^ +/, ""); print s ": " $0; next }
       { print }'
}

for program in "$@"; do
  name=$(basename "${program%.cvx}")
  expect=${program%.cvx}.expect
  dir=$work/$name
  rm -rf "$dir" && mkdir -p "$dir" && cp "$program" "$dir/" || exit 1
  args=$(sed -n 's/^args: //p' "$expect")
  want_exit=$(sed -n 's/^exit: //p' "$expect")
  (cd "$dir" && timeout 120 "$cvxc" /L:STAT- /LISTINGFILE:listing.txt $args "$name.cvx" > /dev/null 2>&1)
  code=$?
  this=0
  fail() { echo "FAIL [$name]: $*"; failed=1; this=1; }
  [ "$code" = "${want_exit:-0}" ] || { fail "cvxc exited with $code, expected ${want_exit:-0}"; cat "$dir/listing.txt"; continue; }
  if [ -f "$dir/$name.obj" ]; then
    { section_headers "$dir/$name.obj" && i686-w64-mingw32-objdump -t -r -s "$dir/$name.obj" | prefix_sections; } > "$dir/dump.txt" ||
      { fail "the object cannot be read"; continue; }
  else
    : > "$dir/dump.txt"
  fi
  while IFS= read -r line; do
    case "$line" in
    has:\ *) grep -qF -- "${line#has: }" "$dir/dump.txt" || fail "missing: ${line#has: }" ;;
    count:\ *)
      row=${line#count: } n=${row%% *} text=${row#* }
      got=$(grep -cF -- "$text" "$dir/dump.txt")
      [ "$got" = "$n" ] || fail "$got lines hold $text, expected $n" ;;
    bytes:\ *)
      row=${line#bytes: } symbol=${row%% *} pattern=${row#* }
      got=$(symbol_bytes "$dir/$name.obj" "$symbol" $(( $(tr -d ' ' <<< "$pattern" | wc -c) / 2 ))) ||
        { fail "no symbol $symbol"; continue; }
      [[ "$got" =~ ^${pattern}$ ]] || fail "$symbol holds $got, expected $pattern" ;;
    lacks:\ *) ! grep -qF -- "${line#lacks: }" "$dir/dump.txt" || fail "present: ${line#lacks: }" ;;
    log:\ *)
      iconv -f UTF-16LE -t UTF-8 "$dir/$name.diaglog" 2> /dev/null | tr -d '\r' | grep -qxF -- "${line#log: }" ||
        fail "not a line of the log: ${line#log: }" ;;
    listing:\ *) grep -qF -- "${line#listing: }" "$dir/listing.txt" || fail "not in the listing: ${line#listing: }" ;;
    esac
  done < "$expect"
  [ "$this" = 0 ] && echo "ok [$name]"
done
[ "$failed" = 0 ] || echo "dumps and listings are in $work"
exit $failed
