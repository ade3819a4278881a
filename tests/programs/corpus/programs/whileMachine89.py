#!/usr/bin/env python3
"""Works out the expected results of whileMachine89.cvx by running its three source programs with
a direct interpreter of the while language (no stack machine, no compiler)."""


def run(statements, env, out):
    for s in statements:
        if s[0] == "assign":
            env[s[1]] = value(s[2], env)
        elif s[0] == "print":
            out.append(value(s[1], env))
        elif s[0] == "while":
            while value(s[1], env) != 0:
                run(s[2], env, out)
        elif s[0] == "if":
            run(s[2] if value(s[1], env) != 0 else s[3], env, out)
    return env, out


def value(e, env):
    k = e[0]
    if k == "num":
        return e[1]
    if k == "var":
        return env.get(e[1], 0)
    a, b = value(e[1], env), value(e[2], env)
    operations = {"add": lambda: a + b, "sub": lambda: a - b, "mul": lambda: a * b, "lt": lambda: int(a < b),
                  "mod": lambda: a % b}
    return operations[k]()


factorial = [("assign", "r", ("num", 1)),
             ("while", ("lt", ("num", 0), ("var", "n")),
              [("assign", "r", ("mul", ("var", "r"), ("var", "n"))), ("assign", "n", ("sub", ("var", "n"), ("num", 1)))])]
fibonacci = [("assign", "a", ("num", 0)), ("assign", "b", ("num", 1)),
             ("while", ("lt", ("num", 0), ("var", "n")),
              [("assign", "t", ("add", ("var", "a"), ("var", "b"))), ("assign", "a", ("var", "b")),
               ("assign", "b", ("var", "t")), ("assign", "n", ("sub", ("var", "n"), ("num", 1)))])]
evens = [("assign", "i", ("num", 0)),
         ("while", ("lt", ("var", "i"), ("num", 10)),
          [("if", ("lt", ("mod", ("var", "i"), ("num", 2)), ("num", 1)), [("print", ("mul", ("var", "i"), ("var", "i")))], []),
           ("assign", "i", ("add", ("var", "i"), ("num", 1)))])]
print("factorial 10:", run(factorial, {"n": 10}, [])[0]["r"])
print("fibonacci 11:", run(fibonacci, {"n": 11}, [])[0]["a"])
print("fibonacci 30:", run(fibonacci, {"n": 30}, [])[0]["a"])
print("even squares below 10:", run(evens, {}, [])[1])
