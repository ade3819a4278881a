#!/usr/bin/env python3
"""Works out the expected results of bankLedger124.cvx: the same accounts and the same operations,
simulated with plain Python numbers (amounts in cents)."""


class Account:
    def __init__(self, kind, balance, limit=0, permille=0, frozen=False):
        self.kind, self.balance, self.limit, self.permille, self.frozen = kind, balance, limit, permille, frozen

    def withdraw(self, amount):
        if self.balance - amount < -self.limit:
            raise ValueError("refused")
        self.balance -= amount

    def deposit(self, amount):
        if self.frozen:
            raise ValueError("frozen")
        self.balance += amount

    def month_end(self):
        if self.kind == "savings":
            self.balance += self.balance * self.permille // 1000
        elif self.kind == "credit" and self.balance < 0:
            self.balance -= (-self.balance) * 2 // 100


accounts = {1: Account("checking", 100000, limit=5000), 2: Account("savings", 250000, permille=15),
            3: Account("credit", 0, limit=100000), 4: Account("checking", 0, frozen=True)}
journal = []


def transfer(source, target, amount):
    try:
        accounts[source].withdraw(amount)
    except ValueError:
        journal.append("refused")
        return
    try:
        accounts[target].deposit(amount)
        journal.append("done")
    except ValueError:
        accounts[source].deposit(amount)
        journal.append("refunded")


transfer(1, 2, 30000)
transfer(2, 3, 50000)
transfer(3, 1, 120000)
transfer(1, 4, 1000)
transfer(1, 2, 300000)
for a in accounts.values():
    a.month_end()
transfer(2, 1, 5000)
transfer(3, 2, 40000)
for a in accounts.values():
    a.month_end()
print("balances:", {k: a.balance for k, a in accounts.items()})
print("journal:", journal)
print("total:", sum(a.balance for a in accounts.values()))
print("done:", journal.count("done"), "refused:", journal.count("refused"), "refunded:", journal.count("refunded"))
