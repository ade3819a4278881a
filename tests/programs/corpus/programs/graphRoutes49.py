#!/usr/bin/env python3
"""Works out the expected results of graphRoutes49.cvx independently of the compiler."""
import heapq
from collections import deque

edges = [("a", "b", 4), ("a", "c", 2), ("b", "c", 5), ("b", "d", 10), ("c", "e", 3), ("e", "d", 4),
         ("d", "f", 11), ("e", "f", 20), ("f", "g", 1), ("c", "g", 30), ("h", "a", 1)]
graph = {}
for a, b, w in edges:
    graph.setdefault(a, []).append((b, w))
    graph.setdefault(b, [])


def dijkstra(start):
    dist = {start: 0}
    heap = [(0, start)]
    while heap:
        d, n = heapq.heappop(heap)
        if d > dist.get(n, 1 << 60):
            continue
        for m, w in graph[n]:
            if d + w < dist.get(m, 1 << 60):
                dist[m] = d + w
                heapq.heappush(heap, (d + w, m))
    return dist


def bfsLevels(start):
    level = {start: 0}
    queue = deque([start])
    while queue:
        n = queue.popleft()
        for m, _ in graph[n]:
            if m not in level:
                level[m] = level[n] + 1
                queue.append(m)
    return level


def paths(a, b, seen=()):
    if a == b:
        return 1
    return sum(paths(m, b, seen + (a,)) for m, _ in graph[a] if m not in seen)


d = dijkstra("a")
print("distances from a", sorted(d.items()))
print("reachable from a", len(d))
print("bfs levels from a", sorted(bfsLevels("a").items()))
print("paths a->g", paths("a", "g"))
print("distance h->g", dijkstra("h")["g"])
print("unreachable from g", sorted(set(graph) - set(dijkstra("g"))))
print("exit code: distance a->f + distance a->g + 8 =", d["f"] + d["g"] + 8)
