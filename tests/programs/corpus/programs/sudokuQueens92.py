#!/usr/bin/env python3
"""Works out the expected results of sudokuQueens92.cvx independently of the compiler."""
import itertools


def queens(n):
    return [p for p in itertools.permutations(range(1, n + 1))
            if all(abs(p[i] - p[j]) != j - i for i in range(n) for j in range(i + 1, n))]


def sudokus(givens):
    def unit(a, b):
        return a // 4 == b // 4 or a % 4 == b % 4 or (a // 8, a % 4 // 2) == (b // 8, b % 4 // 2)
    solutions = []

    def fill(i, done):
        if i == 16:
            solutions.append(list(done))
            return
        for d in ([givens[i]] if givens[i] else range(1, 5)):
            if all(not (done[p] == d and unit(i, p)) for p in range(i)):
                fill(i + 1, done + [d])
    fill(0, [])
    return solutions


puzzle = [1, 2, 0, 4, 0, 0, 1, 0, 0, 1, 0, 0, 4, 0, 0, 1]
print("queens counts", [len(queens(n)) for n in range(1, 9)])
print("first 6-queens", list(queens(6)[0]))
print("puzzle solutions", sudokus(puzzle))
print("empty grid", len(sudokus([0] * 16)))
print("two ones in a row", len(sudokus([1, 1] + [0] * 14)))
