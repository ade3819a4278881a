#!/usr/bin/env python3
"""Works out the expected results of bigNumbers61.cvx with Python's own unbounded integers."""
import math


def digitsum(n):
    return sum(int(d) for d in str(n))


def limbs(n):
    out = []
    while n:
        out.append(n % 1000000000)
        n //= 1000000000
    return out


a, b = 0, 1
for _ in range(300):
    a, b = b, a + b
print("2^64 in limbs of 10^9:", limbs(2 ** 64))
print("30!: digits", len(str(math.factorial(30))), "digit sum", digitsum(math.factorial(30)))
print("fib(300): digits", len(str(a)), "digit sum", digitsum(a), "lowest limb", limbs(a)[0])
print("2^200 digit sum:", digitsum(2 ** 200))
print("(10^20 - 1)^2:", (10 ** 20 - 1) ** 2, "digits", len(str((10 ** 20 - 1) ** 2)))
print("fib(100) > 2^64:", 354224848179261915075 > 2 ** 64)
print("100! - 99! digit sum:", digitsum(math.factorial(100) - math.factorial(99)))
print("50! / 48! =", math.factorial(50) // math.factorial(48))
print("2^64 mod 97:", 2 ** 64 % 97, "quotient", 2 ** 64 // 97)
