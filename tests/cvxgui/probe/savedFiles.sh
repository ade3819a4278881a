#!/usr/bin/env bash
# Pictures and metafiles saved by the probe, checked by outside readers: `file` must call the
# pictures PC bitmaps of the right size and depth, and Python's struct reads the BMP header's file
# size and pixel offset and recomputes the placeable metafile header's checksum. The same through
# the library's exports, and an icon file of the library's picture that `icotool` lists and the
# library loads back at the picture's own height.
# usage: savedFiles.sh EMULATOR PROBE WORKDIR
set -euo pipefail
emulator=$1 probe=$2 WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK"
cat >"$WORK/save.script" <<SCRIPT
picture new 3 2 24
picture pixel 0 0 0xFF0000
picture pixel 2 1 0x0000FF
picture save $WORK/rgb.bmp
picture new 5 3 8
picture save $WORK/grey.bmp
picture rotate 1
picture save $WORK/turned.bmp
picture load $WORK/rgb.bmp
metafile rect 10 20 30 40
metafile save $WORK/rect.wmf 0xFFFFFF9C 0 100 50
metafile load $WORK/rect.wmf
metafile play
SCRIPT
"$emulator" "$probe" run "$WORK/save.script" >"$WORK/log"
cat >"$WORK/library.script" <<SCRIPT
pict open 0 0 3 2
pict pixel 0 0 0xFF0000
pict pixel 2 1 0x0000FF
pict close
pict save $WORK/library.bmp
pict icon $WORK/library.ico
pict load $WORK/library.ico
mf open
mf rect 10 20 30 40
mf close
mf save $WORK/library.wmf 0xFFFFFF9C 0 100 50
mf load $WORK/library.wmf
SCRIPT
"$emulator" "$probe" run "$WORK/library.script" >"$WORK/library.log"
# Loaded from the icon, the picture is 2 rows high; its data keeps the 8 bytes of the mask.
grep -q "pict loaded 3 x 2 x 24, 72 bytes" "$WORK/library.log"
grep -q "mf bounds -100,0,100,50 units 96" "$WORK/library.log"
icons=$(icotool -l "$WORK/library.ico")
[[ $icons == "--icon --index=1 --width=3 --height=2 --bit-depth=24 --palette-size=0" ]] || {
  echo "icotool says: $icons"
  exit 1
}
grep -q "picture loaded 3 x 2 x 24, 64 bytes" "$WORK/log"
check() { # file, expected description part, expected file size, expected pixel offset
  local described
  described=$(file -b "$1")
  [[ $described == *"PC bitmap"* && $described == *"$2"* ]] || { echo "file says: $described"; exit 1; }
  python3 - "$1" "$3" "$4" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
magic, size, r1, r2, offset = struct.unpack_from("<2sIHHI", data, 0)
assert magic == b"BM" and r1 == 0 and r2 == 0, (magic, r1, r2)
assert size == len(data) == int(sys.argv[2]), (size, len(data))
assert offset == int(sys.argv[3]), offset
PY
}
check "$WORK/rgb.bmp" "3 x 2 x 24" $((14 + 64)) 54
check "$WORK/grey.bmp" "5 x 3 x 8" $((14 + 40 + 1024 + 8 * 3)) $((14 + 40 + 1024))
check "$WORK/turned.bmp" "3 x 5 x 8" $((14 + 40 + 1024 + 4 * 5)) $((14 + 40 + 1024))
check "$WORK/library.bmp" "3 x 2 x 24" $((14 + 64)) 54
# The metafiles: key, box and checksum (the XOR of the ten words before it); loaded, its left
# reads -100 and the rectangle plays back.
for metafile in "$WORK/rect.wmf" "$WORK/library.wmf"; do
python3 - "$metafile" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
key, handle, left, top, right, bottom, units, reserved, checksum = struct.unpack_from("<IHhhhhHIH", data, 0)
assert key == 0x9AC6CDD7 and handle == 0 and reserved == 0, (hex(key), handle, reserved)
assert (left, top, right, bottom, units) == (-100, 0, 100, 50, 96), (left, top, right, bottom, units)
words = struct.unpack_from("<10H", data, 0)
expected = 0
for word in words:
    expected ^= word
assert checksum == expected, (hex(checksum), hex(expected))
PY
done
grep -q "metafile bounds -100,0,100,50 units 96" "$WORK/log"
grep -q "metafile play rectangle 10,20,30,40" "$WORK/log"
echo "saved pictures and metafile checked"
