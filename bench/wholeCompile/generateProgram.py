#!/usr/bin/env python3
"""A realistic Corvex program of about LINES lines (default 100,000) on standard output: modules of
a class with compound domains, list walks, arithmetic and class facts, and an object class with
its interface, object facts and a list comprehension over them. Every module has names of its own,
so the program is valid and compiles to an object whatever its size.

  bench/wholeCompile/generateProgram.py [LINES] > program.cvx"""
import argparse
import sys

MODULE = """\
% Module {k}: shapes with areas, lists of them, and a store of positioned items.
class geometry{k}
  domains
    shape = circle(integer Radius); rect(integer Width, integer Height); group(shape* Members).
    point = point(integer X, integer Y).
  predicates
    area : (shape S) -> integer.
    total : (shape* L) -> integer.
    scaled : (shape* L, integer Factor) -> shape*.
    largest : (integer* L, integer Acc) -> integer.
    store : (shape S).
    stored : () -> unsigned.
    classify : (integer N) -> string.
    positions : () -> point*.
end class geometry{k}

implement geometry{k}
  class facts
    item : (shape S, point At).
    counter : unsigned := 0.
  clauses
    area(circle(R)) = 3 * R * R + {k} mod 7.
    area(rect(W, H)) = W * H.
    area(group(L)) = total(L).

    total([]) = 0.
    total([S | T]) = area(S) + total(T).

    scaled([], _) = [].
    scaled([circle(R) | T], F) = [circle(R * F) | scaled(T, F)].
    scaled([rect(W, H) | T], F) = [rect(W * F, H * F + 1) | scaled(T, F)].
    scaled([group(L) | T], F) = [group(scaled(L, F)) | scaled(T, F)].

    largest([], Acc) = Acc.
    largest([H | T], Acc) = largest(T, H) :- H > Acc, !.
    largest([_ | T], Acc) = largest(T, Acc).

    store(S) :-
      assert(item(S, point(convert(integer, counter), area(S) div 2))),
      counter := counter + 1.

    stored() = counter.

    classify(N) = "small" :- N < 10, !.
    classify(N) = "medium" :- N < 1000 + {k}, !.
    classify(_) = "large".

    positions() = [ P || item(_, P) ].
end implement geometry{k}

interface account{k}
  predicates
    deposit : (integer Amount).
    balance : () -> integer.
    history : () -> integer*.
end interface account{k}

class ledger{k} : account{k}
  constructors
    new : (integer Start).
end class ledger{k}

implement ledger{k}
  facts
    amount : integer := 0.
    entry : (integer Amount).
  clauses
    new(Start) :-
      amount := Start.
    deposit(A) :-
      amount := amount + A * 2 - A div 3,
      assert(entry(A)).
    balance() = amount.
    history() = [ A || entry(A) ].
end implement ledger{k}

"""

def program(lines):
    per_module = MODULE.count("\n")
    modules = max(1, round(lines / per_module))
    return "".join(MODULE.format(k=k) for k in range(modules))


def positive_lines(text):
    try:
        lines = int(text)
    except ValueError:
        lines = 0
    if lines <= 0:
        raise argparse.ArgumentTypeError(f"LINES must be a positive number, not {text}")
    return lines


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("lines", metavar="LINES", nargs="?", type=positive_lines, default=100000,
                        help="about how many lines the program has (default 100,000)")
    sys.stdout.write(program(parser.parse_args().lines))
