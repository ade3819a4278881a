#!/usr/bin/env python3
"""The ctest entries of a run by programs (CVX_TEST_ENTRIES=programs) leave out no case: the
shards of each program split by GoogleTest's sharding have one total and their indices are 0 to
total - 1, each once, and no program has a whole entry beside its shards.

  shardedEntriesTest.py TREE
"""
import collections
import json
import os
import subprocess
import sys


def entries(tree):
    environment = dict(os.environ, CVX_TEST_ENTRIES="programs")
    listing = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], env=environment,
                             capture_output=True, text=True, check=True)
    for test in json.loads(listing.stdout)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        settings = dict(s.split("=", 1) for s in properties.get("ENVIRONMENT", []))
        yield test["name"], tuple(test.get("command", [])), settings


def main():
    shards, whole = collections.defaultdict(list), set()
    for name, command, settings in entries(sys.argv[1]):
        if "GTEST_TOTAL_SHARDS" in settings:
            shards[command].append((name, int(settings["GTEST_TOTAL_SHARDS"]), int(settings["GTEST_SHARD_INDEX"])))
        else:
            whole.add(command)
    faults = []
    for command, parts in shards.items():
        totals = {total for _, total, _ in parts}
        indices = sorted(index for _, _, index in parts)
        names = ", ".join(name for name, _, _ in parts)
        if len(totals) != 1 or indices != list(range(next(iter(totals)))):
            faults.append(f"{names}: totals {sorted(totals)}, indices {indices}")
        if command in whole:
            faults.append(f"{names}: the program has a whole entry too")
    if not shards:
        faults.append("no program is split into shards")
    for fault in faults:
        print("FAIL:", fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
