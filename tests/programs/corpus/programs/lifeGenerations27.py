#!/usr/bin/env python3
"""Works out the expected results of lifeGenerations27.cvx with a plain set-based Game of Life."""


def step(live):
    counts = {}
    for (x, y) in live:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if dx or dy:
                    counts[(x + dx, y + dy)] = counts.get((x + dx, y + dy), 0) + 1
    return {c for c, n in counts.items() if n == 3 or (n == 2 and c in live)}


def run(live, n):
    for _ in range(n):
        live = step(live)
    return live


glider = {(1, 0), (2, 1), (0, 2), (1, 2), (2, 2)}
print("glider after 4:", sorted(run(glider, 4)))
blinker = {(0, 1), (1, 1), (2, 1)}
print("blinker after 1:", sorted(run(blinker, 1)))
rpent = {(1, 0), (2, 0), (0, 1), (1, 1), (1, 2)}
print("r-pentomino population after 30:", len(run(rpent, 30)))
block = {(0, 0), (1, 0), (0, 1), (1, 1)}
print("block after 5:", sorted(run(block, 5)))
print("exit code: population after 30 =", len(run(rpent, 30)))
