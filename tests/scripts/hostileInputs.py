#!/usr/bin/env python3
"""Every tool on inputs it cannot use: a directory, an empty file, an unreadable file, a pipe whose
writer never stops, /dev/zero and a 3 GB file of holes, each under the tool's name and extension,
and each run under a limit of the address space. Every run must end with the tool's failure code
(never a signal), say something that names the input, and write no output file.

usage: hostileInputs.py WORK_DIR EMULATOR CVXEXEC CVXGUIPROBE CVXC CVXLINK CVXRES CVXEDRUN CVXDBGTOOL VI2OBJ
"""
import os
import resource
import shutil
import subprocess
import sys

# The address space each run may take. The emulator reserves the guest's 4 GB and its own code
# and translation buffers beside it, so programs under it get more; a host tool that read a 3 GB
# file or /dev/zero whole would pass the host limit.
HOST_LIMIT = 2 << 30
EMULATED_LIMIT = 6 << 30
# A guard against a run that never ends, not a measure of speed: every refusal here takes well
# under a second, but the machine may be busy with parallel builds and tests.
HANG_GUARD_SECONDS = 120
SPARSE_BYTES = 3 << 30


def tools(emulator, cvxexec, cvxguiprobe, cvxc, cvxlink, cvxres, cvxedrun, cvxdbgtool, vi2obj):
    """(name, command with {input} and {out}, input extension, failure codes, emulated, the kinds
    of input the tool takes as valid)."""
    return [
        # An empty source is an empty compilation unit, compiled like any other.
        ("cvxc", [cvxc, "/L:STAT-", "/OBjectdir:{out}", "{input}"], ".cvx", {1, 2}, False, {"empty"}),
        ("cvxlink", [cvxlink, "-TP", "-O{out}/prog.exe", "{input}"], ".obj", {1}, False, set()),
        ("cvxres", [cvxres, "gen", "{out}/prog.res", "{input}"], ".txt", {1, 2}, False, set()),
        ("cvxedrun", [cvxedrun, "{input}"], ".eds", {1, 2}, False, set()),
        ("cvxdbgtool", [cvxdbgtool, "lines", "{input}"], ".exe", {2}, False, set()),
        ("vi2obj", [vi2obj, "{input}", "{out}/prog.obj"], ".vi", {1, 2}, False, set()),
        ("cvxguiprobe", [emulator, cvxguiprobe, "windef", "{input}"], ".dlg", {1}, True, set()),
        ("cvxexec", [emulator, cvxexec, "{input}"], ".exe", {125}, True, set()),
    ]


def make_input(kind, path):
    """Makes the input of that kind at path; returns a reason to skip it, or None."""
    if kind == "directory":
        os.mkdir(path)
    elif kind == "empty":
        open(path, "wb").close()
    elif kind == "unreadable":
        if os.geteuid() == 0:
            return "running as root, which reads a file whatever its mode"
        with open(path, "wb") as f:
            f.write(b"text\n")
        os.chmod(path, 0)
    elif kind == "endless pipe":
        os.mkfifo(path)
    elif kind == "/dev/zero":
        os.symlink("/dev/zero", path)
    elif kind == "3 GB of holes":
        with open(path, "wb") as f:
            f.truncate(SPARSE_BYTES)
    return None


def limited(bytes_):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (bytes_, bytes_))

    return apply


def run_case(work, tool, kind):
    name, command, extension, failures, emulated, accepted = tool
    case = os.path.join(work, name + "-" + kind.replace(" ", "-").replace("/", ""))
    out = os.path.join(case, "out")
    os.makedirs(out)
    path = os.path.join(case, "input" + extension)
    skip = make_input(kind, path)
    if skip:
        print("skip %s on %s: %s" % (name, kind, skip))
        return 0
    writer = None
    if kind == "endless pipe":
        # Opens the pipe once the tool opens it and writes until the tool closes it.
        writer = subprocess.Popen(["sh", "-c", 'exec cat /dev/zero > "$1"', "writer", path],
                                  stderr=subprocess.DEVNULL)
    argv = [part.replace("{input}", path).replace("{out}", out) for part in command]
    try:
        result = subprocess.run(argv, cwd=case, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=HANG_GUARD_SECONDS,
                                preexec_fn=limited(EMULATED_LIMIT if emulated else HOST_LIMIT))
        code, said = result.returncode, (result.stdout + result.stderr).decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        code, said = None, "(no end after %d s)" % HANG_GUARD_SECONDS
    finally:
        if writer:
            writer.kill()
            writer.wait()
    problems = []
    if kind in accepted:
        if code != 0:
            problems.append("exit code %s for an input it takes" % code)
    else:
        if code not in failures:
            problems.append("exit code %s, not one of %s" % (code, sorted(failures)))
        if "input" + extension not in said:
            problems.append("no message names the input")
        written = os.listdir(out)
        if written:
            problems.append("wrote %s" % written)
    if problems:
        print("FAIL %s on %s: %s\n  %s" % (name, kind, "; ".join(problems), said.strip().replace("\n", "\n  ")))
        return 1
    naming = [line for line in said.splitlines() if "input" + extension in line]
    print("ok   %s on %s: %s: %s" % (name, kind, code, naming[-1] if naming else "(taken)"))
    return 0


def main():
    work = sys.argv[1]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    kinds = ["directory", "empty", "unreadable", "endless pipe", "/dev/zero", "3 GB of holes"]
    failed = 0
    programs = [sys.argv[2]] + [os.path.abspath(program) for program in sys.argv[3:11]]
    for tool in tools(*programs):
        for kind in kinds:
            failed += run_case(work, tool, kind)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
