#!/usr/bin/env python3
"""Works out the values listInterpreter42.cvx expects, with the same definitions written directly
in Python (recursion, closures, map and fold), not with an interpreter of the list language."""
from functools import reduce


def fact(n):
    return 1 if n < 1 else n * fact(n - 1)


def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)


def make_adder(k):
    return lambda x: x + k


def square(x):
    return x * x


def twice(f, x):
    return f(f(x))


print("fact 10:", fact(10))
print("fib 15:", fib(15))
print("squares of 1..4:", list(map(square, [1, 2, 3, 4])))
print("sum of squares of 1..10:", reduce(lambda a, b: a + b, map(square, range(1, 11)), 0))
x, y = 2, 3
x = 7  # the inner let shadows x
print("let:", x * y)
print("count 1000:", sum(range(1, 1001)))
print("twice (adder 3) 10:", twice(make_adder(3), 10))
print("adder 5 on 37:", make_adder(5)(37))
