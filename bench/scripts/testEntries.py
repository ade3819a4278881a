#!/usr/bin/env python3
# What ctest entries per GoogleTest case would cost: for each test program of a built tree, the
# processor time (user + system, its children included) of one run of the whole program against
# the sum over its cases, each run in a process of its own as an entry per case runs it. Prints a
# row per program, largest extra first, and the ratio of the totals; the extra of a program over
# its cases is its start-up (process start, static tables, set-up made once per process).
# With --client the cases are run as ctest's entries per case run them, through the case client
# (tests/harness): all the cases of a program one after another under scripts/reap-after, so that
# the program's server and its copies count too; the extra is then what the client, the server's
# fork and the work a case repeats cost (not ctest's own start of each entry:
# bench/scripts/ctestEntryCost.sh measures that).
# Usage: bench/scripts/testEntries.py [--tree TREE] [--jobs N] [--client] [PROGRAM...]   (TREE: build/host)
import argparse
import concurrent.futures
import functools
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def processor_seconds(command, cwd, env):
    """Runs command; returns its processor time and its standard output."""
    child = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    output = child.stdout.read()
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_utime + usage.ru_stime, output


def test_programs(tree, wanted):
    """The GoogleTest programs of the tree's ctest entries, each once (as one entry, or as the
    entries of its cases, which run it through the case client): (name, command, folder, environment)."""
    listing = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True)
    seen = set()
    for test in json.loads(listing.stdout)["tests"]:
        programs = [part for part in test.get("command", []) if part.endswith("_tests")]
        if not programs or programs[0] in seen:
            continue
        program = programs[0]
        name = os.path.basename(program)
        if wanted and name not in wanted:
            continue
        seen.add(program)
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for setting in properties.get("ENVIRONMENT", []):
            key, value = setting.split("=", 1)
            if key not in ("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"):  # a shard's: the program is run whole
                env[key] = value
        yield name, [program], properties.get("WORKING_DIRECTORY", os.path.dirname(program)), env


def cases_of(command, cwd, env):
    _, listing = processor_seconds(command + ["--gtest_list_tests"], cwd, env)
    cases, suite = [], None
    for line in listing.splitlines():
        if line.startswith("Running main") or not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split()[0]
        else:
            cases.append(suite + line.split()[0])
    return cases


def through_client(tree, command, cwd, env, cases):
    """The processor time of running the cases one after another through the case client, the
    program's server and its copies included (they end with the run: a short idle time)."""
    client = os.path.join(os.path.abspath(tree), "tests", "harness", "cvx_case_client")
    env = dict(env, CVX_CASE_SERVER_IDLE_MS="500")
    with tempfile.NamedTemporaryFile("w", suffix=".cases") as listing:
        listing.write("".join(case + "\n" for case in cases))
        listing.flush()
        loop = ('while read -r case; do "$0" "$1" "--gtest_filter=$case" --gtest_also_run_disabled_tests; '
                'done < "$2"')
        return processor_seconds(reap_after() + ["bash", "-c", loop, client, command[0], listing.name], cwd,
                                 env)[0] - reap_after_alone()


def reap_after():
    return [sys.executable, os.path.join(ROOT, "scripts", "reap-after")]


@functools.cache
def reap_after_alone():
    """What scripts/reap-after costs by itself (an interpreter's start), the least of three runs."""
    return min(processor_seconds(reap_after() + ["true"], ROOT, os.environ)[0] for _ in range(3))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", default="build/host")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--client", action="store_true", help="run the cases through the case client")
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    programs = list(test_programs(args.tree, set(args.programs)))
    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    whole = {name: pool.submit(processor_seconds, command, cwd, env) for name, command, cwd, env in programs}
    split = {}
    for name, command, cwd, env in programs:
        cases = cases_of(command, cwd, env)
        if args.client:
            split[name] = (len(cases), [pool.submit(through_client, args.tree, command, cwd, env, cases)])
        else:
            split[name] = (len(cases), [pool.submit(processor_seconds, command + ["--gtest_filter=" + case], cwd, env)
                                        for case in cases])
    rows = []
    for name, _, _, _ in programs:
        one = whole[name].result()[0]
        count, runs = split[name]
        each = sum(f.result() if args.client else f.result()[0] for f in runs)
        rows.append((each - one, name, count, one, each))
    rows.sort(reverse=True)
    print(f"{'program':40s} {'cases':>6s} {'whole s':>9s} {'per case s':>11s} {'extra s':>8s} {'ms a case':>9s}")
    for extra, name, count, one, each in rows:
        print(f"{name:40s} {count:6d} {one:9.1f} {each:11.1f} {extra:8.1f} {1000 * extra / max(count, 1):9.0f}")
    total_whole = sum(r[3] for r in rows)
    total_split = sum(r[4] for r in rows)
    print(f"total: whole programs {total_whole:.1f} s, an entry per case {total_split:.1f} s, "
          f"ratio {total_split / max(total_whole, 1e-9):.2f}")


if __name__ == "__main__":
    main()
