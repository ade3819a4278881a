"""The groups of constructs the program generator writes beside its class predicates over numbers,
lists, terms, facts and control: one module per group, each with a `make(context)` that returns
the group's piece of a program (see common.py)."""
from . import closures, exceptions, generics, modes, monitors, objects, patterns, texts, values, varying
from .common import Context, OPEN_FAULTS, PT_DOMAIN

# The groups in the order their pieces are written; a run may leave any of them out.
MODULES = [objects, generics, exceptions, monitors, patterns, varying, values, texts, closures, modes]
GROUPS = {m.NAME: m for m in MODULES}
ORDER = [m.NAME for m in MODULES]
