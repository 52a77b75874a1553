#!/usr/bin/env python3
"""Checks what a shared libreal exports.

Every name that `nm -D --defined-only` lists must be declared in an
installed header, and the list must equal the one in the tree
(tests/data/exported-symbols.txt), so that a change of the ABI is a visible
diff.  With --update the list in the tree is rewritten instead.

Usage: scripts/check-exports.py LIBREAL_SO INCLUDE_DIR [--update]
"""
import pathlib
import re
import subprocess
import sys

LIST = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / \
    "exported-symbols.txt"


def exported(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", lib],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(maxsplit=2)
        if len(parts) == 3:
            names.add(parts[2])
    return sorted(names)


def identifier(symbol):
    """The unqualified name a header must declare."""
    name = re.sub(r"^(typeinfo name|typeinfo|vtable) for ", "", symbol)
    # Template arguments first (they may hold parentheses), then the
    # parameters; an unbalanced bracket ends the loop.
    while True:
        shorter = re.sub(r"<[^<>]*>", "", name)
        if shorter == name:
            break
        name = shorter
    name = re.sub(r"\(.*", "", name).replace("<", " ").replace(">", " ")
    name = name.split("::")[-1].split()[-1] if name.split() else name
    return "operator" if name.startswith("operator") else name


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    lib, include_dir = sys.argv[1], pathlib.Path(sys.argv[2])
    names = exported(lib)
    headers = "".join(p.read_text(encoding="utf-8")
                      for p in include_dir.rglob("*.h"))
    undeclared = [n for n in names
                  if not re.search(r"\b" + re.escape(identifier(n)) + r"\b",
                                   headers)]
    for n in undeclared:
        print(f"exported but declared in no installed header: {n}")
    if "--update" in sys.argv[3:]:
        LIST.write_text("".join(n + "\n" for n in names), encoding="utf-8")
        print(f"check-exports: wrote {len(names)} names to {LIST}")
        return 1 if undeclared else 0
    expected = LIST.read_text(encoding="utf-8").splitlines()
    for n in sorted(set(names) - set(expected)):
        print(f"exported, not in {LIST.name}: {n}")
    for n in sorted(set(expected) - set(names)):
        print(f"in {LIST.name}, no longer exported: {n}")
    if undeclared or set(names) != set(expected):
        print("check-exports: the exported names changed; if that is meant, "
              "run scripts/check-exports.py LIB INCLUDE_DIR --update")
        return 1
    print(f"check-exports: {len(names)} names, all declared in the headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
