#!/usr/bin/env python3
"""Works out the expected results of avlTrees11.cvx with an AVL tree of its own (nodes as lists), the
same pseudo-random keys and the same removals; sizes and sums are also checked against sets."""


def height(t):
    return t[4] if t else 0


def node(left, key, value, right):
    return [left, key, value, right, 1 + max(height(left), height(right))]


def rotate_right(t):
    l = t[0]
    return node(l[0], l[1], l[2], node(l[3], t[1], t[2], t[3]))


def rotate_left(t):
    r = t[3]
    return node(node(t[0], t[1], t[2], r[0]), r[1], r[2], r[3])


def balance(left, key, value, right):
    if height(left) > height(right) + 1:
        if height(left[0]) < height(left[3]):
            left = rotate_left(left)
        return rotate_right(node(left, key, value, right))
    if height(right) > height(left) + 1:
        if height(right[3]) < height(right[0]):
            right = rotate_right(right)
        return rotate_left(node(left, key, value, right))
    return node(left, key, value, right)


def insert(t, key, value):
    if not t:
        return node(None, key, value, None)
    if key < t[1]:
        return balance(insert(t[0], key, value), t[1], t[2], t[3])
    if key > t[1]:
        return balance(t[0], t[1], t[2], insert(t[3], key, value))
    return node(t[0], key, value, t[3])


def smallest(t):
    return (t[1], t[2]) if not t[0] else smallest(t[0])


def remove(t, key):
    if not t:
        return None
    if key < t[1]:
        return balance(remove(t[0], key), t[1], t[2], t[3])
    if key > t[1]:
        return balance(t[0], t[1], t[2], remove(t[3], key))
    if not t[0]:
        return t[3]
    if not t[3]:
        return t[0]
    k, v = smallest(t[3])
    return balance(t[0], k, v, remove(t[3], k))


def size(t):
    return 0 if not t else size(t[0]) + 1 + size(t[3])


def keys(t):
    return [] if not t else keys(t[0]) + [t[1]] + keys(t[3])


t = None
for k in range(1, 1024):
    t = insert(t, k, k * k)
print("1..1023 in order: height", height(t), "size", size(t))
for k in range(2, 1024, 2):
    t = remove(t, k)
print("after removing the even keys: height", height(t), "size", size(t), "sum", sum(keys(t)))

x, seen, r = 12345, set(), None
for _ in range(500):
    x = (x * 1103515245 + 12345) % 2147483648
    k = x % 10000
    seen.add(k)
    r = insert(r, k, 1)
print("500 random keys: distinct", len(seen), "height", height(r), "sum", sum(seen), "check", sum(keys(r)))
words = ["the", "cat", "saw", "the", "dog", "and", "the", "cat", "ran"]
counts = {}
for w in words:
    counts[w] = counts.get(w, 0) + 1
print("word counts:", sorted(counts.items()))
