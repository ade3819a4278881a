#!/usr/bin/env python3
"""The i386 tree's entries of a run by programs (CVX_TEST_ENTRIES=programs): each entry of a
GoogleTest program (named after the program, or after one of its shards) starts the program under
the tree's emulator, and the kernel's tests run alone (their collector's signals go unanswered
under the emulator when other emulated programs load every core).

  emulatedEntriesTest.py TREE EMULATOR
"""
import json
import os
import re
import subprocess
import sys

SERIAL = {"cvxkern_tests"}


def main():
    tree, emulator = sys.argv[1], sys.argv[2]
    environment = dict(os.environ, CVX_TEST_ENTRIES="programs")
    listing = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], env=environment,
                             capture_output=True, text=True, check=True)
    faults, programs = [], set()
    for test in json.loads(listing.stdout)["tests"]:
        name, command = test["name"], test.get("command", [])
        program = re.sub(r"\.shard[0-9]+$", "", name)
        if not command or os.path.basename(command[-1]) != program:
            continue
        programs.add(program)
        if os.path.basename(command[0]) != os.path.basename(emulator):
            faults.append(f"{name}: runs {command[0]}, not under {emulator}")
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if program in SERIAL and not properties.get("RUN_SERIAL"):
            faults.append(f"{name}: does not run alone")
    missing = SERIAL - programs
    if missing:
        faults.append(f"no entry of {', '.join(sorted(missing))}")
    for fault in faults:
        print("FAIL:", fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
