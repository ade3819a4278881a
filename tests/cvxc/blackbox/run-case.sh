#!/usr/bin/env bash
# Runs the built cvxc on one black-box case and compares what it did with the case's golden files.
#   run-case.sh <cvxc> <case directory> <scratch directory>
# A case directory holds:
#   args        the command-line arguments, one per line (the file may be empty)
#   files/      copied into a fresh working directory, where cvxc runs
#   setup       optional shell commands run in the working directory before cvxc
#   stdout      the expected listing, byte for byte; or stdout.re: one extended regular
#               expression per line, each matching the whole corresponding line
#   stderr.re   optional: the same for standard error (otherwise standard error is not compared)
#   stdout-to   optional: a path that standard output goes to instead (e.g. /dev/full)
#   exitcode    the expected exit code
#   expect/     files that must exist afterwards in the working directory with these exact bytes
#   expect-phases/  diagnostic logs whose phase lines ("==========" ...) must be these, in order;
#               the log must be UTF-16LE with a byte-order mark and CR LF line ends (what the
#               tree printers write between those lines is theirs to test)
#   absent      optional: names, one per line, that must not exist afterwards
#   check       optional: shell commands run in the working directory afterwards (an outside
#               reader of what cvxc wrote, such as objdump); what they print (standard output
#               and error) must be check.stdout byte for byte
set -uo pipefail
cvxc=$1 case_dir=$2 scratch=$3
name=$(basename "$case_dir")
work="$scratch/$name"
rm -rf "$work" && mkdir -p "$work" || exit 1
[ -d "$case_dir/files" ] && cp -R "$case_dir/files/." "$work/"
if [ -f "$case_dir/setup" ]; then (cd "$work" && bash "$case_dir/setup") || { echo "setup failed"; exit 1; }; fi

args=()
if [ -s "$case_dir/args" ]; then mapfile -t args < "$case_dir/args"; fi
stdout_path="$work/.stdout"
if [ -f "$case_dir/stdout-to" ]; then stdout_path=$(cat "$case_dir/stdout-to"); : > "$work/.stdout"; fi
(cd "$work" && timeout 60 "$cvxc" "${args[@]}" > "$stdout_path" 2> "$work/.stderr" < /dev/null)
code=$?
failed=0
fail() { echo "FAIL [$name]: $*"; failed=1; }

# Compares a file line by line with a file of whole-line regular expressions.
match_lines() { # <actual> <patterns>
  local actual=$1 patterns=$2 n=0
  mapfile -t want < "$patterns"
  mapfile -t got < "$actual"
  [ "${#want[@]}" -eq "${#got[@]}" ] || { echo "  $((${#got[@]})) lines, expected ${#want[@]}"; return 1; }
  for ((n = 0; n < ${#want[@]}; n++)); do
    [[ "${got[$n]}" =~ ^${want[$n]}$ ]] || { echo "  line $((n + 1)): '${got[$n]}' !~ '${want[$n]}'"; return 1; }
  done
}

expected_code=$(cat "$case_dir/exitcode")
[ "$code" = "$expected_code" ] || fail "exit code $code, expected $expected_code"
if [ -f "$case_dir/stdout" ]; then
  cmp -s "$work/.stdout" "$case_dir/stdout" || { fail "listing differs"; diff "$case_dir/stdout" "$work/.stdout" | head -40; }
elif [ -f "$case_dir/stdout.re" ]; then
  match_lines "$work/.stdout" "$case_dir/stdout.re" || fail "listing does not match stdout.re"
fi
if [ -f "$case_dir/stderr.re" ]; then
  match_lines "$work/.stderr" "$case_dir/stderr.re" || fail "standard error does not match stderr.re"
fi
if [ -d "$case_dir/expect" ]; then
  while IFS= read -r -d '' expected; do
    rel=${expected#"$case_dir/expect/"}
    if [ ! -f "$work/$rel" ]; then fail "missing file $rel"; continue; fi
    cmp -s "$expected" "$work/$rel" || { fail "file $rel differs"; cmp "$expected" "$work/$rel" | head -3; }
  done < <(find "$case_dir/expect" -type f -print0)
fi
if [ -d "$case_dir/expect-phases" ]; then
  for expected in "$case_dir"/expect-phases/*; do
    rel=$(basename "$expected")
    actual="$work/$rel"
    if [ ! -f "$actual" ]; then fail "missing file $rel"; continue; fi
    [ "$(head -c 2 "$actual" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "$rel has no UTF-16LE byte-order mark"
    text=$(iconv -f UTF-16LE -t UTF-8 "$actual") || { fail "$rel is not UTF-16LE"; continue; }
    # Every line after the mark ends in CR LF: no bare LF (an empty line included), no lone CR,
    # and no unterminated last line.
    iconv -f UTF-16LE -t UTF-8 "$actual" | tail -c +4 |
      perl -0777 -ne 'exit 1 if /(?<!\r)\n|\r(?!\n)|[^\n]\z/' || fail "$rel has a line without CR LF"
    phases=$(printf '%s' "$text" | tail -c +4 | tr -d '\r' | { grep '^==========' || true; })
    [ "$phases" = "$(cat "$expected")" ] ||
      { fail "phase lines of $rel differ"; diff "$expected" <(printf '%s\n' "$phases") | head -20; }
  done
fi
if [ -f "$case_dir/absent" ]; then
  while IFS= read -r rel; do
    [ -z "$rel" ] || [ ! -e "$work/$rel" ] || fail "$rel should not exist"
  done < "$case_dir/absent"
fi
if [ -f "$case_dir/check" ]; then
  (cd "$work" && bash "$case_dir/check") > "$work/.check" 2>&1
  cmp -s "$work/.check" "$case_dir/check.stdout" ||
    { fail "check output differs"; diff "$case_dir/check.stdout" "$work/.check" | head -40; }
fi
if [ "$failed" -ne 0 ]; then
  echo "--- listing:"; head -60 "$work/.stdout"; echo "--- standard error:"; head -20 "$work/.stderr"
  exit 1
fi
echo "ok [$name]"
