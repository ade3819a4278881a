#!/usr/bin/env python3
"""Generates programs with programGenerator.py, compiles, links and runs each, and compares.

A valid program must exit with the code the generator computed; the option set turns with the seed
(default options, /Optimize:None, /DEBUG:FULL), or with --every-set each program is built and run
under all three. With --wrong each program is spoilt by one small
mistake and only compiled: cvxc must end with a diagnostic that has a position, and never with an
internal error (c098, c998) or a crash. Programs that fail are kept in the work folder with their
seed in the name; the exit code is 1 when any failed.

The programs take the groups of constructs of tests/tools/generatorGroups (--groups, --without
choose them) and leave out the shapes of the faults not mended yet (--open-faults writes them).

usage: runGeneratedPrograms.py --tools CVXC CVXLINK CVXEXEC EMULATOR STARTUP LIBRARIES
                               --work DIR --seed N --count K [--jobs J] [--wrong] [--every-set]
                               [--groups G,...] [--without G,...] [--open-faults]
"""
import argparse
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import programGenerator  # noqa: E402

OPTION_SETS = [("default", []), ("noopt", ["/Optimize:None"]), ("debug", ["/DEBUG:FULL"])]
POSITIONED_ERROR = re.compile(r"^\S+\.cvx\(\d+,\d+\) : (fatal )?error c\d+", re.M)
INTERNAL_ERROR = re.compile(r"\bc(098|998)\b")


def run(command, cwd, timeout):
    try:
        done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", ""


def one(seed, options):
    """Builds and checks the program of one seed; returns None or the reason it failed."""
    name = "gen%d" % seed
    folder = os.path.join(options.work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    text, expected, spoils = programGenerator.program(seed, options.predicates, not options.known_faults,
                                                      options.groupList, options.openFaults)
    if options.wrong:
        text, expected = programGenerator.spoil(text, seed, spoils)
    with open(os.path.join(folder, name + ".cvx"), "w") as out:
        out.write(text)
    if options.wrong:
        code, output = run([options.cvxc, name + ".cvx"], folder, 300)
        if code == "timeout":
            return "cvxc did not end"
        if code < 0 or code > 125:
            return "cvxc crashed (%s)" % code
        if INTERNAL_ERROR.search(output):
            return "internal error: " + INTERNAL_ERROR.search(output).group(0)
        if code == 0 or not POSITIONED_ERROR.search(output):
            return "no positioned diagnostic:\n" + output
        shutil.rmtree(folder)
        return None
    for setName, flags in OPTION_SETS if options.every_set else [OPTION_SETS[seed % len(OPTION_SETS)]]:
        reason = buildAndRun(name, folder, setName, flags, expected, options)
        if reason:
            return reason
    shutil.rmtree(folder)
    return None


def buildAndRun(name, folder, setName, flags, expected, options):
    """Compiles with one option set, links and runs; returns None or the reason it failed."""
    if setName == "debug":
        flags = flags + ["/DEBUGDir:" + folder]
    code, output = run([options.cvxc] + flags + [name + ".cvx"], folder, 300)
    if code != 0:
        errors = "\n".join(line for line in output.splitlines() if " error c" in line)
        return "cvxc %s failed (code %s):\n%s" % (" ".join(flags), code, errors)
    code, output = run([options.cvxlink, "-TP", "-SCUI", "-E_CVXStartUp@0", "-O" + name + ".exe", options.startup,
                        name + ".obj"] + sorted(glob.glob(os.path.join(options.libraries, "*.lib"))), folder, 300)
    if code != 0:
        return "linking failed:\n" + output
    code, output = run([options.emulator, options.cvxexec, name + ".exe"], folder, 300)
    if code != expected:
        return "(%s) exited with %s, expected %s%s" % (setName, code, expected, "\n" + output if output else "")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tools", nargs=6, required=True,
                        metavar=("CVXC", "CVXLINK", "CVXEXEC", "EMULATOR", "STARTUP", "LIBRARIES"))
    parser.add_argument("--work", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=50)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--predicates", type=int, default=6)
    parser.add_argument("--wrong", action="store_true")
    parser.add_argument("--every-set", action="store_true",
                        help="build and run each program under every option set, not only the one its seed turns to")
    programGenerator.addGroupOptions(parser)
    options = parser.parse_args()
    options.groupList, options.openFaults = programGenerator.groupChoice(options)
    (options.cvxc, options.cvxlink, options.cvxexec, options.emulator, options.startup,
     options.libraries) = [t if t == "qemu-i386-static" else os.path.abspath(t) for t in options.tools]
    options.work = os.path.abspath(options.work)
    os.makedirs(options.work, exist_ok=True)
    if not options.wrong and not os.path.exists(os.path.join(options.libraries, "cvxrun.lib")):
        subprocess.run(["bash", os.path.join(here, "..", "cvxexec", "makeImportLibraries.sh"), options.cvxlink,
                        options.cvxexec, options.emulator, options.libraries], check=True)
    start = time.time()
    failures = 0
    seeds = range(options.seed, options.seed + options.count)
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for seed, reason in zip(seeds, pool.map(lambda s: one(s, options), seeds)):
            if reason:
                failures += 1
                print("seed %d%s: %s" % (seed, " (wrong)" if options.wrong else "", reason), flush=True)
    print("%d programs from seed %d%s: %d failed, %.0f s" % (options.count, options.seed,
          " (spoilt)" if options.wrong else "", failures, time.time() - start))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
