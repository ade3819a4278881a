#!/usr/bin/env python3
"""Checks what the README and the pages of docs/ say against the tree they describe, and prints
every statement that the tree contradicts (exit 1 when there is one):

- every path they name (in backquotes or in a code block) exists: from the top folder, or, for the
  short forms the pages use, under src/ or src/cvxc/;
- the layer drawing of docs/architecture.md lists the layers and folders of src/cvxc/layers.txt,
  in their order, and its phase table the phases of src/cvxc/compiler/phaseTable.cpp by number
  and name; its list of a phase entry's fields names the members of PhaseEntry;
- the fuzz targets of docs/testing.md are those fuzz/CMakeLists.txt builds, which fuzz/run-all
  and scripts/test run, and its table of the program generator's groups lists the groups of
  tests/tools/generatorGroups.

  documentFacts.py [ROOT]
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
PATH_STARTS = ("src/", "tests/", "scripts/", "bench/", "fuzz/", "docs/", "include/", "examples/", "cmake/")
# Paths that the tests or the tools make, not the tree.
MADE = ("build/",)


def read(relative):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
        return f.read()


def documents():
    pages = sorted(name for name in os.listdir(os.path.join(ROOT, "docs")) if name.endswith(".md"))
    return ["README.md"] + ["docs/" + name for name in pages]


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def named_paths(text):
    """(offset, path) of the paths a page names: words of its backquoted spans that look like a
    relative path of two parts or more, and every word that starts with a top folder."""
    found = []
    spans = [(m.start(1), m.group(1)) for m in re.finditer(r"`([^`\n]+)`", text)]
    for start, span in spans:
        for word in re.finditer(r"[^\s,;()<>\[\]'\"=|]+", span):
            token = word.group().rstrip(".:")
            # A lone folder name ("core/") is a short form that its sentence places.
            if re.fullmatch(r"[\w.+-]+(/[\w.+-]+)+/?", token):
                found.append((start + word.start(), token))
    for m in re.finditer(r"(?<![\w/.$-])((?:%s)[\w./+-]*)" % "|".join(re.escape(p) for p in PATH_STARTS), text):
        found.append((m.start(1), m.group(1).rstrip(".:")))
    return found


def check_paths(offences):
    for page in documents():
        text = read(page)
        for offset, path in named_paths(text):
            if path.startswith(MADE) or path.startswith(("build", "corpus/")):
                continue
            bases = ["", os.path.dirname(page)] if path.startswith(PATH_STARTS) else \
                ["", os.path.dirname(page), "src", "src/cvxc", "tests/tools", "examples"]
            if not any(os.path.exists(os.path.join(ROOT, base, path)) for base in bases):
                offences.append(f"{page}:{line_of(text, offset)}: names {path}, which is not in the tree")


def layer_file():
    layers = []
    for line in read("src/cvxc/layers.txt").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            name, _, folders = line.partition(":")
            layers.append((name.strip(), folders.split()))
    return layers


def drawn_layers(text):
    """[(layer, [folder, ...]), ...] bottom to top, from the drawing of the layers section."""
    section = text[text.index("## Layers"):]
    block = section[section.index("```") + 3:]
    block = block[:block.index("```")]
    starts = list(re.finditer(r"(?m)^ (\w+)\s+cvxc_(\w+)\s", block))
    layers = []
    for i, start in enumerate(starts):
        body = block[start.end():starts[i + 1].start() if i + 1 < len(starts) else len(block)]
        body = re.sub(r"\([^)]*\)", " ", body)
        folders = [word.rstrip("/") for word in body.split() if word.endswith("/")]
        layers.append((start.group(1), folders))
    return list(reversed(layers))


def check_architecture(offences):
    page = "docs/architecture.md"
    text = read(page)
    drawn, listed = drawn_layers(text), layer_file()
    if drawn != listed:
        offences.append(f"{page}: the layer drawing shows {drawn} (bottom to top), "
                        f"src/cvxc/layers.txt lists {listed}")

    table = read("src/cvxc/compiler/phaseTable.cpp")
    phases = [(int(n), name) for n, name in re.findall(r'\.number\s*=\s*(\d+),\s*\.name\s*=\s*u"([^"]+)"', table)]
    rows = [(int(n), name.strip()) for n, name in re.findall(r"(?m)^\| (\d+) \| ([^|(]+)", text)]
    if rows != phases:
        offences.append(f"{page}: the phase table shows {rows}, compiler/phaseTable.cpp has {phases}")

    header = read("src/cvxc/compiler/phaseTable.h")
    entry = header[header.index("struct PhaseEntry {"):]
    entry = entry[:entry.index("\n};")]
    entry = re.sub(r"//[^\n]*", "", entry[entry.index("{") + 1:])
    members = []
    for statement in filter(str.strip, entry.split(";")):
        pointer = re.search(r"\(\*(\w+)\)", statement)
        members.append(pointer.group(1) if pointer else re.findall(r"\w+", statement.split("=")[0])[-1])
    listed_fields = re.search(r"Each entry is\s+`\{([^}]*)\}`", text)
    fields = [f.strip() for f in listed_fields.group(1).split(",")] if listed_fields else []
    if fields != members:
        offences.append(f"{page}: a phase entry's fields are given as {fields}, PhaseEntry has {members}")


def check_testing(offences):
    page = "docs/testing.md"
    text = read(page)
    table = text[text.index("| target |", text.index("## Fuzzing")):]
    table = table[:table.index("\n\n")]
    documented = []
    for row in table.splitlines()[2:]:
        documented += re.findall(r"`(\w+)`", row.split("|")[1])
    cmake = read("fuzz/CMakeLists.txt")
    built = re.findall(r"(?m)^cvx_fuzz_target\((\w+)", cmake)
    loop = re.search(r"foreach\(target ([\w ]+)\)\s*\n\s*cvx_fuzz_target\(\$\{target\}", cmake)
    built += loop.group(1).split() if loop else []
    if sorted(documented) != sorted(built):
        offences.append(f"{page}: the fuzz targets listed are {sorted(documented)}, "
                        f"fuzz/CMakeLists.txt builds {sorted(built)}")
    for runner, pattern in (("fuzz/run-all", r"targets=\(([\w\s]+)\)"), ("scripts/test", r'fuzz_targets="([^"]*)"')):
        run = re.search(pattern, read(runner))
        names = sorted(run.group(1).split()) if run else []
        if names != sorted(built):
            offences.append(f"{runner}: runs the fuzz targets {names}, fuzz/CMakeLists.txt builds {sorted(built)}")

    section = text[text.index("| group |"):]
    section = section[:section.index("\n\n")]
    groups = [re.match(r"\| `(\w+)`", row).group(1) for row in section.splitlines()[2:]]
    sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
    import generatorGroups
    if groups != generatorGroups.ORDER:
        offences.append(f"{page}: the generator's groups are given as {groups}, "
                        f"tests/tools/generatorGroups has {generatorGroups.ORDER}")


def main():
    offences = []
    check_paths(offences)
    check_architecture(offences)
    check_testing(offences)
    for offence in offences:
        print(offence)
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
