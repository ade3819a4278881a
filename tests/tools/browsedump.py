#!/usr/bin/env python3
"""Prints a listing of browse-information files (a source's .deb file, .Scope files): the header,
then every record with its kind, its fields and its children indented under it, then the string
table. Written from the file format alone, independently of the compiler's own reader, so that
tests compare the compiler's output with what an outside reader makes of it.

  browsedump.py [--mask] FILE...

--mask replaces time stamps and fingerprints by names numbered in order of first appearance over
all files listed (T1, T2, ...; F1, ...), so listings do not depend on when files were made while
equal values still show as equal."""
import struct
import sys

NESTED = {21, 22, 23, 24, 25, 26, 27, 30, 32, 34}


class Masker:
    def __init__(self, enabled):
        self.enabled = enabled
        self.seen = {}

    def __call__(self, prefix, value):
        if not self.enabled:
            return str(value)
        key = (prefix, value)
        if key not in self.seen:
            self.seen[key] = "%s%d" % (prefix, 1 + sum(1 for k in self.seen if k[0] == prefix))
        return self.seen[key]


class Fields:
    def __init__(self, data, start, end, table):
        self.data, self.pos, self.end, self.table = data, start, end, table

    def take(self, size):
        if self.pos + size > self.end:
            raise ValueError("field runs past the record's own end at %d" % self.pos)
        chunk = self.data[self.pos:self.pos + size]
        self.pos += size
        return chunk

    def byte(self):
        return self.take(1)[0]

    def word(self):
        return struct.unpack("<H", self.take(2))[0]

    def int32(self):
        return struct.unpack("<i", self.take(4))[0]

    def uint32(self):
        return struct.unpack("<I", self.take(4))[0]

    def text_z(self):
        units = []
        while True:
            unit = self.word()
            if unit == 0:
                return struct.pack("<%dH" % len(units), *units).decode("utf-16-le", "replace")
            units.append(unit)

    def string(self):
        if self.table is None:
            return '"%s"' % self.text_z()
        ident = self.word()
        if ident == 0:
            return '""'
        if ident not in self.table:
            raise ValueError("string identifier %d not in the table" % ident)
        return '"%s"' % self.table[ident]

    def time(self):
        low, high = self.uint32(), self.uint32()
        return (high << 32) | low

    def range(self):
        return "(%d,%d)" % (self.uint32(), self.uint32())

    def string_list(self):
        return "[" + ",".join(self.string() for _ in range(self.byte())) + "]"

    def binary(self):
        size = self.word()
        return "bin(" + self.take(size).hex() + ")"

    def access_way(self):
        tag = self.int32()
        if tag == 1:
            return "ebp%+d" % self.int32()
        if tag == 2:
            return "regbase(%d,%s)" % (self.uint32(), self.binary())
        if tag == 3:
            return "image(%s)" % self.string()
        if tag == 4:
            return "reg(%d)" % self.uint32()
        return "inaccessible"

    def type(self):
        tag = self.byte()
        if tag == 1:
            return "%s/%d::%s/%d" % (self.string(), self.uint32(), self.string(), self.uint32())
        if tag == 2:
            return "var " + self.string()
        if tag == 3:
            applied = self.type()
            return "%s{%s}" % (applied, ",".join(self.type() for _ in range(self.byte())))
        if tag == 4:
            return "library " + self.access_way()
        raise ValueError("type tag %d" % tag)

    def constant(self):
        tag = self.byte()
        if tag == 1:
            return "none"
        if tag == 4:
            low, high = self.uint32(), self.int32()
            return str((high << 32) | low)
        if tag == 8:
            return "char %d" % self.word()
        if tag == 9:
            return self.string()
        if tag == 10:
            return self.binary()
        raise ValueError("constant tag %d" % tag)

    def attribute(self):
        name = self.string()
        args = []
        for _ in range(self.byte()):
            tag = self.byte()
            args.append(self.constant() if tag == 1 else self.attribute())
        return "%s(%s)" % (name, ",".join(args))


def record_fields(kind, f, mask):
    b = f.byte
    if kind == 16:
        return "scopeinterfaceresolve %s from %s" % (f.string(), f.string())
    if kind == 17:
        return "scopepredicateresolve %s arity=%d flags=%d,%d,%d from %s" % (
            f.string(), f.uint32(), b(), b(), b(), f.string())
    if kind == 18:
        return "scopefileinfo stamp=%s fingerprint=%s" % (mask("T", f.time()), mask("F", f.uint32()))
    if kind == 19:
        return "scopeextrainfo kind=%d %s" % (b(), f.string())
    if kind == 20:
        return "scopefrominfo %s" % f.string()
    if kind == 21:
        return "domainfunctoralternativestart %s" % f.string()
    if kind == 22:
        return "predicateinfostart %s bits=%d arity=%d range=%s" % (f.string(), b(), f.uint32(), f.range())
    if kind == 23:
        return "propertyinfo %s type=%s flow=%d bits=%d range=%s" % (f.string(), f.type(), b(), b(), f.range())
    if kind == 24:
        return "factinfostart %s mode=%d bits=%d range=%s offset=%d" % (f.string(), b(), b(), f.range(), f.uint32())
    if kind == 25:
        text = "clauseinfostart %s mode=%d convention=%d bits=%d arity=%d code=%s range=%s" % (
            f.string(), b(), b(), b(), f.uint32(), f.range(), f.range())
        return text + " lines=[%s]" % ",".join(str(f.uint32()) for _ in range(f.word()))
    if kind == 26:
        return "fileinfostart %s stamp=%s fingerprint=%s" % (f.string(), mask("T", f.time()), mask("F", f.uint32()))
    if kind == 27:
        return "scopestart %s params=%s kind=%d range=%s" % (f.string(), f.string_list(), b(), f.range())
    if kind == 29:
        return "argumentinfo %s type=%s flow=%d" % (f.string(), f.type(), b())
    if kind == 30:
        return "domaininfostart %s params=%s kind=%d range=%s" % (f.string(), f.string_list(), b(), f.range())
    if kind == 31:
        return "synonymdomain %s" % f.type()
    if kind == 32:
        return "constantinfo %s type=%s range=%s" % (f.string(), f.type(), f.range())
    if kind == 33:
        return "attributeinfo %s" % f.attribute()
    if kind == 34:
        return "domainfunctoralternativestart2 %s range=%s" % (f.string(), f.range())
    if kind == 35:
        return "scopedependency %s kind=%d" % (f.string(), b())
    if kind == 40:
        text = "variableinfo %s type=%s range=%s" % (f.string(), f.type(), f.range())
        ranges = ",".join(f.range() for _ in range(b()))
        return text + " code=[%s] way=%s" % (ranges, f.access_way())
    return "unknown kind %d" % kind


def dump(path, mask, out):
    data = open(path, "rb").read()
    f = Fields(data, 0, len(data), None)
    name = f.text_z()
    first, second, table_offset = f.uint32(), f.uint32(), f.uint32()
    out.append("%s: header \"%s\" %d %d table=%s" % (path.split("/")[-1], name, first, second,
                                                       "yes" if table_offset else "no"))
    table = None
    records_end = len(data)
    if table_offset:
        if table_offset < 6 or table_offset > len(data):
            raise ValueError("string-table offset %d outside the file" % table_offset)
        tail = data[table_offset - 6:table_offset]
        if tail != b"\0\0\0\0\xff\xff":
            raise ValueError("no tail marker before the string table")
        records_end = table_offset - 6
        table = {}
        t = Fields(data, table_offset, len(data), None)
        previous = None
        while t.pos < len(data):
            ident = t.word()
            text = t.text_z()
            key = text.encode("utf-16-be")
            if previous is not None and not previous < key:
                raise ValueError("string table not in ascending order at %r" % text)
            previous = key
            table[ident] = text
    pos = f.pos
    ends = []
    while pos < records_end:
        while ends and pos >= ends[-1]:
            ends.pop()
        length, kind = struct.unpack_from("<iH", data, pos)
        if length < 0 or pos + 6 + length > records_end:
            raise ValueError("record at %d: length %d runs past the records" % (pos, length))
        body = pos + 6
        if kind in NESTED:
            own = struct.unpack_from("<H", data, body)[0]
            own_end, record_end = body + own, body + length
            text = record_fields(kind, Fields(data, body + 2, own_end, table), mask)
        else:
            own_end = record_end = body + length
            text = record_fields(kind, Fields(data, body, own_end, table), mask)
        out.append("  " * (len(ends) + 1) + text)
        if kind in NESTED:
            ends.append(record_end)
            pos = own_end
        else:
            pos = record_end
    if table is not None:
        out.append("  strings: %d" % len(table))


def main(argv):
    mask = Masker("--mask" in argv)
    out = []
    for path in [a for a in argv if a != "--mask"]:
        dump(path, mask, out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
