#!/usr/bin/env python3
"""Compiles every program of tests/programs and examples/ with the region checks on.

With CVXC_REGIONCHECKS set, cvxc stops with an internal error when a run object is made to point
into the file region, and fills a released region with a pattern, so that a later file that reads
what an earlier one left behind meets garbage. Each folder's sources are compiled in one run, in
name order: the first file starts from a fresh process, the later ones from what the earlier left
(the declarations taken over, the released regions reused). A source whose fatal error ends the
run is followed by a new run over the rest, so that every source is compiled.

A run fails when its output names a region fault or any other internal error, or when cvxc ends
with an exit code other than 0 (compiled) and 1 (errors in the program, which many of these
programs hold on purpose). Every failing run is printed with the lines that show why.

--each compiles every source alone instead, and lists the sources that stop, grouped by the field
the region fault names (to survey the faults, not to stop at the first of a folder).

  corpusRegionChecks.py CVXC ROOT WORKDIR [--jobs N] [--each]
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

TOPS = ("tests/programs", "examples")
FAULT_MARKERS = ("run object refers to the file region", "Internal error")
ACCEPTED_EXIT_CODES = (0, 1)
RUN_TIMEOUT_SECONDS = 600
SHOWN_LINES = 20
FIELD_FAULT = re.compile(r"([A-Za-z_]+::[A-Za-z_]+): run object refers to the file region")


def folders_with_sources(root):
    """Each folder holding .cvx sources, with its sources in name order."""
    found = {}
    for top in TOPS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            sources = sorted(f for f in files if f.endswith(".cvx"))
            if sources:
                found[folder] = [os.path.join(folder, f) for f in sources]
    return sorted(found.items())


def run_cvxc(cvxc, objects, sources):
    """One run of cvxc over the sources: (exit code, output), or None when it does not end."""
    shutil.rmtree(objects, ignore_errors=True)
    os.makedirs(objects)
    environment = dict(os.environ, CVXC_REGIONCHECKS="1")
    try:
        done = subprocess.run([cvxc, "/OBJECTDIR:" + objects, *sources], cwd=objects, env=environment,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return None
    finally:
        shutil.rmtree(objects, ignore_errors=True)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def compile_folder(cvxc, root, workdir, index, folder, sources):
    """Compiles the folder's sources, in as few runs as it takes: a source that ends the run (a
    fatal error in the program) is followed by a new run over the rest. Returns a report of the
    faults, or None."""
    objects = os.path.join(workdir, "run%d" % index)
    name = os.path.relpath(folder, root)
    rest = sources
    while rest:
        result = run_cvxc(cvxc, objects, rest)
        if result is None:
            return "%s: no end after %d s (from %s on)" % (name, RUN_TIMEOUT_SECONDS, os.path.basename(rest[0]))
        code, output = result
        lines = output.splitlines()
        faults = [line for line in lines if any(m in line for m in FAULT_MARKERS)]
        compiled = [s for s in rest if "Compiling file '%s'" % s in output]
        if faults or code not in ACCEPTED_EXIT_CODES:
            report = ["%s: exit code %d" % (name, code)]
            if compiled:
                report.append("  last file: " + os.path.basename(compiled[-1]))
            report += ["  " + line for line in (faults or lines[-SHOWN_LINES:])[:SHOWN_LINES]]
            return "\n".join(report)
        if not compiled:
            return "%s: the run compiled none of its sources (from %s on)\n%s" % (
                name, os.path.basename(rest[0]), "\n".join("  " + line for line in lines[-SHOWN_LINES:]))
        rest = rest[rest.index(compiled[-1]) + 1:]
    return None


def survey_each(cvxc, root, workdir, jobs, folders):
    """Compiles each source alone and prints the sources that stop, by the field named."""
    sources = [source for _, listed in folders for source in listed]

    def fault_of(item):
        index, source = item
        result = run_cvxc(cvxc, os.path.join(workdir, "each%d" % index), [source])
        if result is None:
            return "no end after %d s" % RUN_TIMEOUT_SECONDS
        code, output = result
        field = FIELD_FAULT.search(output)
        if field:
            return field.group(1)
        if "Internal error" in output or code not in ACCEPTED_EXIT_CODES:
            return "exit code %d" % code
        return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        faults = list(pool.map(fault_of, enumerate(sources)))
    groups = {}
    for source, fault in zip(sources, faults):
        if fault:
            groups.setdefault(fault, []).append(os.path.relpath(source, root))
    for fault, listed in sorted(groups.items(), key=lambda group: (-len(group[1]), group[0])):
        print("%s: %d sources" % (fault, len(listed)))
        for source in listed:
            print("  " + source)
    stopped = sum(len(listed) for listed in groups.values())
    print("%d of %d sources stopped" % (stopped, len(sources)))
    return 1 if stopped else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cvxc")
    parser.add_argument("root")
    parser.add_argument("workdir")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--each", action="store_true", help="compile each source alone and group the faults")
    arguments = parser.parse_args()
    cvxc = os.path.abspath(arguments.cvxc)
    root = os.path.abspath(arguments.root)
    os.makedirs(arguments.workdir, exist_ok=True)
    folders = folders_with_sources(root)
    if not folders:
        sys.exit("corpusRegionChecks: no sources under " + root)
    if arguments.each:
        return survey_each(cvxc, root, arguments.workdir, arguments.jobs, folders)
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        reports = list(pool.map(lambda item: compile_folder(cvxc, root, arguments.workdir, item[0], *item[1]),
                                enumerate(folders)))
    failed = [r for r in reports if r]
    for report in failed:
        print(report)
    print("%d of %d folders compiled without a region fault" % (len(folders) - len(failed), len(folders)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
