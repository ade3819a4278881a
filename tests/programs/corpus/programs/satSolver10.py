#!/usr/bin/env python3
"""Works out the expected results of satSolver10.cvx: the formulas are built as the program builds
them and their models counted by trying every assignment; the 5-queens placements are counted
from the permutations of the columns."""
import itertools


def square(r, c, n):
    return r * n + c + 1


def queens(n):
    rows = [[square(r, c, n) for c in range(n)] for r in range(n)]
    cells = [(r, c) for r in range(n) for c in range(n)]
    pairs = [[-square(*a, n), -square(*b, n)] for a in cells for b in cells
             if square(*a, n) < square(*b, n) and (a[0] == b[0] or a[1] == b[1] or abs(a[0] - b[0]) == abs(a[1] - b[1]))]
    return rows + pairs


def pigeons(p, h):
    some = [[(q - 1) * h + k for k in range(1, h + 1)] for q in range(1, p + 1)]
    apart = [[-((q1 - 1) * h + k), -((q2 - 1) * h + k)] for k in range(1, h + 1) for q1 in range(1, p + 1)
             for q2 in range(q1 + 1, p + 1)]
    return some + apart


def models(formula, n):
    for bits in itertools.product([False, True], repeat=n):
        if all(any((lit > 0) == bits[abs(lit) - 1] for lit in c) for c in formula):
            yield [i + 1 if b else -(i + 1) for i, b in enumerate(bits)]


random3 = [[-6, 3, -7], [6, 1, 4], [2, -9, -7], [10, 1, -7], [3, 5, 7], [3, -2, 4], [-1, 4, 8], [10, -8, -6],
           [-4, -2, -5], [-5, 2, 9], [-8, 7, -1], [-6, -10, 9], [-2, 5, -8], [-5, -8, 10], [-8, 6, 3], [5, -3, 4],
           [-3, -8, -7], [-9, -5, 7], [4, 3, 2], [8, 3, -5], [-10, -6, -3], [1, 8, 7], [7, 1, 4], [6, 1, 2],
           [-6, -1, 2], [5, 6, 9], [8, 10, -9], [-5, 8, -3], [-6, 3, -1], [-2, 5, 6], [-9, -10, -6], [-4, 10, -7],
           [-6, 1, 9], [-10, -6, 8], [6, 2, 4], [-8, 1, -10], [2, 7, -4], [6, -2, 7]]

print("clauses of 4 queens:", len(queens(4)), "(4 rows +", len(queens(4)) - 4, "pairs)")
print("models of 4 queens:", sum(1 for _ in models(queens(4), 16)))
print("models of 4 pigeons in 3 holes:", sum(1 for _ in models(pigeons(4, 3), 12)))
print("models of the random formula:", list(models(random3, 10)))
print("5-queens placements:", sum(1 for p in itertools.permutations(range(5))
                                  if all(abs(p[i] - p[j]) != j - i for i in range(5) for j in range(i + 1, 5))))
