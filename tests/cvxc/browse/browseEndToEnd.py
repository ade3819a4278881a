#!/usr/bin/env python3
"""Phase 17 end to end: runs cvxc with /DEBug:FULL on small fixtures, lists the browse file and the
scope files with the independent decoder tests/tools/browsedump.py and compares the listings with
the golden files in golden/ (CVX_UPDATE_GOLDEN=1 rewrites them). Then checks the incremental runs
on the files' modification times and the failures of the browse file.

  browseEndToEnd.py <cvxc> <scratch directory>"""
import os
import re
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DUMP = os.path.join(HERE, "..", "..", "tools", "browsedump.py")
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def fresh(scratch, name):
    work = os.path.join(scratch, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "out"))
    # Fixed, distinct modification times, so that the files' time stamps in the listings are
    # numbered the same way on every run.
    for index, fixture in enumerate(sorted(os.listdir(os.path.join(HERE, "fixtures")))):
        shutil.copy(os.path.join(HERE, "fixtures", fixture), work)
        os.utime(os.path.join(work, fixture), (1700000000 + index, 1700000000 + index))
    return work


def compile(cvxc, work, *args):
    run = subprocess.run([cvxc, *args], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, timeout=60)
    return run.returncode, run.stdout.decode("utf-8", "replace")


def listing(work, mask=True):
    out = os.path.join(work, "out")
    files = sorted(f for f in os.listdir(out) if f.endswith(".deb")) + \
        sorted(f for f in os.listdir(out) if f.endswith(".Scope"))
    command = [sys.executable, DUMP] + (["--mask"] if mask else []) + [os.path.join(out, f) for f in files]
    text = subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout.decode()
    # Included files are named by their full path, which names the scratch directory.
    full = "z:" + os.path.abspath(work).replace("/", "\\") + "\\"
    return re.sub(re.escape(full), "<work>\\\\", text, flags=re.IGNORECASE)


def compare_golden(name, text):
    golden = os.path.join(HERE, "golden", name + ".txt")
    if os.environ.get("CVX_UPDATE_GOLDEN") == "1":
        with open(golden, "w") as f:
            f.write(text)
        return
    with open(golden) as f:
        expected = f.read()
    check(text == expected, "%s: listing differs from golden/%s.txt:\n%s" % (name, name, text))


def golden_cases(cvxc, scratch):
    for name, args in [("t", ["t.cvx"]), ("scopes", ["scopes.cvx"]), ("members", ["members.cvx"]), ("generic", ["generic.cvx"]),
                       ("variables", ["variables.cvx"]),
                       ("syntaxOnly", ["/SYNTAXONLY", "syntaxOnly.cvx"]),
                       ("declarations", ["/SYNTAXONLY", "declarations.cvx"])]:
        work = fresh(scratch, name)
        compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", *args)
        compare_golden(name, listing(work))


def debugger_parameter_names(cvxc, scratch):
    """The debugger finds the type of a value whose declared type is a class parameter by looking the
    type variable's text up in the object's parameter table, whose names are the parameters as the
    class declares them ("@Value"). So every fact or clause argument typed by a type variable of a
    generic implementation must name one of the parameters of its scope start."""
    work = fresh(scratch, "debuggerNames")
    compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", "generic.cvx")
    text = listing(work)
    parameters = re.search(r'scopestart "store\{@Value\}" params=\[(.*)\] kind=2', text)
    check(parameters is not None, "generic: no implementation scope start")
    names = set(re.findall(r'"([^"]*)"', parameters.group(1))) if parameters else set()
    section = text.split("store_$1_cvx.Scope:")[1] if "store_$1_cvx.Scope:" in text else ""
    variables = re.findall(r'argumentinfo "[^"]*" type=var "([^"]*)"', section)
    check(len(variables) >= 3, "generic: the facts' and clauses' parameter-typed arguments are missing")
    for variable in variables:
        check(variable.startswith("@") and variable in names,
              "generic: type variable %r is no parameter %s the debugger can look up" % (variable, sorted(names)))


REGISTER_NAMES = {5: "%eax", 4: "%ecx", 3: "%edx", 2: "%ebx", 1: "%esi", 0: "%edi"}


def disassembly(obj):
    """Instruction offset -> (length, text) of the object's code, by the mingw-w64 objdump."""
    text = subprocess.run(["i686-w64-mingw32-objdump", "-d", "--no-show-raw-insn", obj], stdout=subprocess.PIPE,
                          check=True).stdout.decode()
    offsets = [(int(m.group(1), 16), m.group(2).strip())
               for m in re.finditer(r"^ *([0-9a-f]+):\t(.*)$", text, re.MULTILINE)]
    return {offset: (following - offset, instruction)
            for (offset, instruction), (following, _) in zip(offsets, offsets[1:] + [(offsets[-1][0] + 1, "")])}


def written_place(instruction):
    """The destination operand of an instruction that writes one (AT&T: the last operand)."""
    match = re.match(r"(mov|add|sub|imul|lea|xor|and|or|pop)\w*\s+(?:.*,)?([^,]+)$", instruction)
    return match.group(2) if match else None


def variables_against_disassembly(cvxc, scratch):
    """Each variable record's ranges lie in its clause's code and start at instructions; a variable
    bound in the clause body (its range starts after the frame set-up instruction) has its frame
    slot or register written by an instruction of the clause before the range starts."""
    work = fresh(scratch, "variablesCode")
    compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", "variables.cvx")
    code = disassembly(os.path.join(work, "variables.obj"))
    clause = None
    checked = 0
    for line in listing(work, mask=False).splitlines():
        match = re.search(r"clauseinfostart \S+ .*code=\((\d+),(\d+)\)", line)
        if match:
            clause = (int(match.group(1)), int(match.group(2)))
            continue
        match = re.search(r'variableinfo "([^"]*)" .*code=\[(.*)\] way=(.*)$', line)
        if not match or clause is None:
            continue
        name, way = match.group(1), match.group(3)
        ranges = [(int(a), int(b)) for a, b in re.findall(r"\((\d+),(\d+)\)", match.group(2))]
        for first, last in ranges:
            check(clause[0] <= first <= last <= clause[1], "%s: range (%d,%d) outside its clause %s" % (name, first, last, clause))
            check(first in code, "%s: range (%d,%d) starts inside an instruction" % (name, first, last))
        start = min(first for first, _ in ranges)
        slot = re.fullmatch(r"regbase\(6,bin\(([0-9a-f]{8})\)\)|ebp([+-]\d+)", way)
        register = re.fullmatch(r"reg\((\d+)\)", way)
        # Alive from the clause's entry (after its frame is set up): arguments and THIS.
        if start <= clause[0] + code[clause[0]][0] or not (slot or register):
            continue
        if register:
            place = REGISTER_NAMES[int(register.group(1))]
        else:
            offset = struct.unpack("<i", bytes.fromhex(slot.group(1)))[0] if slot.group(1) else int(slot.group(2))
            place = ("-0x%x" % -offset if offset < 0 else "0x%x" % offset) + "(%ebp)"
        writes = [code[o][1] for o in code if clause[0] <= o < start and written_place(code[o][1]) == place]
        check(writes, "%s: no instruction before offset %d writes %s" % (name, start, place))
        checked += 1
    check(checked >= 4, "variables: only %d body variables checked against the code" % checked)


def failing_member(cvxc, scratch):
    """A member record that cannot be written (a domain with 256 type parameters: a list holds at
    most 255) is reported once as c090; its scope's file is not written, the next scope's is."""
    work = fresh(scratch, "failingMember")
    parameters = ",".join("A%d" % i for i in range(256))
    with open(os.path.join(work, "wide.cvx"), "w") as f:
        f.write("interface wide\n  domains\n    first = integer.\n    big{%s} = big(A1 X).\n"
                "    last = integer.\nend interface wide\n\n"
                "interface narrow\n  domains\n    only = integer.\nend interface narrow\n" % parameters)
    code, output = compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", "wide.cvx")
    check(output.count("error c090: Browse/debug information error: 'value out of range for list length: 256'")
          == 1 and output.count("c090") == 1, "failing member: expected one c090:\n" + output[-600:])
    files = os.listdir(os.path.join(work, "out"))
    check("wide_i.Scope" not in files and "narrow_i.Scope" in files,
          "failing member: scope files %s" % sorted(files))


def utf16z(text):
    return (text + "\0").encode("utf-16-le")


def known_bytes(cvxc, scratch):
    work = fresh(scratch, "bytes")
    compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", "t.cvx")
    deb = open(os.path.join(work, "out", "t.deb"), "rb").read()
    check(deb[:50] == utf16z("Corvex Browse Info") + struct.pack("<III", 17, 1, 0), "t.deb: header bytes")
    # The file group: nested kind 26 naming the source, its stamp and the fingerprint.
    check(deb[54:56] == b"\x1a\x00", "t.deb: kind 26 at byte 54")
    stamp_and_print = deb[58 + 12:58 + 12 + 12]
    for scope in ("shapes_cl.Scope", "shapes_cvx.Scope"):
        data = open(os.path.join(work, "out", scope), "rb").read()
        check(data[:48] == utf16z("Corvex Scope Info") + struct.pack("<II", 17, 1) + data[44:48], scope + ": header")
        check(data[48:54] == bytes.fromhex("0c0000001200"), scope + ": scopefileinfo head at byte 48")
        check(data[54:66] == stamp_and_print, scope + ": the source's stamp and fingerprint")


def mtimes(work):
    out = os.path.join(work, "out")
    return {f: os.stat(os.path.join(out, f)).st_mtime_ns for f in os.listdir(out)}


def stamp_of(work):
    text = listing(work, mask=False)
    match = re.search(r'fileinfostart "incremental.cvx" stamp=(\d+) fingerprint=(\d+)', text)
    return int(match.group(1)), int(match.group(2))


def write_table(work, entries):
    data = utf16z("Corvex Info for All Scopes") + struct.pack("<III", 17, 1, 0)
    for name, kind, stamp, fingerprint in entries:
        data += utf16z(name) + struct.pack("<BQI", kind, stamp, fingerprint)
    with open(os.path.join(work, "out", "timeAndFingerPrint.ScopeInfo"), "wb") as f:
        f.write(data)


def incremental(cvxc, scratch):
    work = fresh(scratch, "incremental")
    run = lambda: compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", "incremental.cvx")
    run()
    first = mtimes(work)
    time.sleep(0.02)
    run()
    second = mtimes(work)
    for name in ("reader_i.Scope", "store_cl.Scope"):
        check(second[name] == first[name], "unchanged source: %s was rewritten" % name)
    for name in ("store_cvx.Scope", "incremental.deb"):
        check(second[name] != first[name], "unchanged source: %s was not rewritten" % name)

    source = os.path.join(work, "incremental.cvx")
    later = os.stat(source).st_mtime + 10
    os.utime(source, (later, later))
    run()
    third = mtimes(work)
    for name in ("reader_i.Scope", "store_cl.Scope", "store_cvx.Scope"):
        check(third[name] != second[name], "touched source: %s was not rewritten" % name)

    stamp, fingerprint = stamp_of(work)
    garbage = os.path.join(work, "out", "reader_i.Scope")
    with open(garbage, "wb") as f:
        f.write(b"garbage")
    write_table(work, [("reader", 0, stamp, fingerprint)])
    run()
    check(open(garbage, "rb").read() == b"garbage", "an equal table entry must keep the scope file")
    write_table(work, [("reader", 1, stamp, fingerprint)])
    run()
    check(open(garbage, "rb").read() != b"garbage", "a class's entry must not answer for the interface")


def failing_browse_file(cvxc, scratch):
    work = fresh(scratch, "debIsDirectory")
    os.makedirs(os.path.join(work, "out", "t.deb"))
    code, text = compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:out", "t.cvx")
    check(code == 1, "a directory in place of the browse file: exit code %d" % code)
    check(re.search(r"error c025: Error during the file operation\. File name: '[^']*t\.deb'\. "
                    r"Operation: 'Browse file opening'\. System message: \S", text) is not None,
          "a directory in place of the browse file: no c025 in\n" + text)
    check(not [f for f in os.listdir(os.path.join(work, "out")) if f.endswith(".Scope")],
          "no scope file may be written without a browse file")

    work = fresh(scratch, "debugDirNul")
    before = set(os.listdir(work))
    # The object file goes to a "nul" folder as well, so that nothing at all may appear.
    compile(cvxc, work, "/DEBug:FULL", "/DEBUGDir:nul", "/OBJECTDIR:nul", "t.cvx")
    check(set(os.listdir(work)) == before, "/DEBUGDir:nul must write nothing")


def main():
    cvxc, scratch = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.environ["CVX_LOCK_DIR"] = os.path.join(os.path.abspath(scratch), "locks")
    os.makedirs(scratch, exist_ok=True)
    golden_cases(cvxc, scratch)
    debugger_parameter_names(cvxc, scratch)
    variables_against_disassembly(cvxc, scratch)
    failing_member(cvxc, scratch)
    known_bytes(cvxc, scratch)
    incremental(cvxc, scratch)
    failing_browse_file(cvxc, scratch)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
