#!/usr/bin/env python3
"""Works out the expected results of heapLibrary71.cvx with Python's own heap and sort."""
import heapq

values = [(i * 37 + 11) % 101 for i in range(60)]
print("sorted first five", sorted(values)[:5], "last", sorted(values)[-1])
print("sum of the ten smallest", sum(sorted(values)[:10]))
h = []
for v in values[:20]:
    heapq.heappush(h, v)
popped = [heapq.heappop(h) for _ in range(5)]
print("five smallest of the first twenty", popped, "remaining", len(h))
words = ["pear", "apple", "fig", "kiwi", "banana", "cherry", "date"]
print("words sorted", sorted(words))
tasks = [("write", 3), ("test", 1), ("land", 5), ("plan", 1), ("review", 2)]
print("tasks by priority, stable", [n for n, p in sorted(tasks, key=lambda t: t[1])])
merged = sorted([1, 4, 9] + [2, 3, 10])
print("merged", merged)
print("exit code: 60 distinct? ", len(set(values)), "-> count of values + 11 =", len(values) + 11)
