#!/usr/bin/env python3
"""Checks the include structure of the library (docs/design.md, "Folders").

The private sources live in real/src/LAYER/, and a layer includes only its
own headers and those of the layers below it.  The public headers
(real/*.h, real/plugin/*.h) include no private header; host/ headers include
nothing of real/; the decimal module and the MPFR glue reach the module only
through public headers; and only real/src/core/decimal.h includes the
decimal plug-in interface.  Prints every violation and exits 1 when there
is one.  Usage: scripts/check-layers.py [ROOT]
"""
import pathlib
import re
import sys

# Lowest first.
LAYERS = ["base", "significand", "core", "formats", "rounding", "images",
          "text", "special", "ops", "api", "math", "bulk", "blocks", "modes"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
DISPATCH = "real/src/core/decimal.h"
PORTABILITY = "real/src/base/portability.h"


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8"))


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    errors = []
    src = root / "real" / "src"
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        rel = path.relative_to(root).as_posix()
        layer = path.relative_to(src).parts[0]
        if layer not in RANK:
            errors.append(f"{rel}: folder {layer} is not a known layer")
            continue
        for inc in includes(path):
            if inc == "real/plugin/dfp.h" and rel != DISPATCH:
                errors.append(f"{rel}: includes the decimal interface; "
                              f"include {DISPATCH}")
            m = re.match(r"real/src/([^/]+)/", inc)
            if m and RANK.get(m.group(1), -1) > RANK[layer]:
                errors.append(f"{rel}: layer {layer} includes {inc} of the "
                              f"higher layer {m.group(1)}")
    public = list((root / "real").glob("*.h")) + list(
        (root / "real" / "plugin").glob("*.h"))
    for path in sorted(public):
        for inc in includes(path):
            if inc.startswith("real/src/"):
                errors.append(f"{path.relative_to(root)}: public header "
                              f"includes the private {inc}")
    for folder, allowed in (("host", ("host/",)),
                            ("decimal", ("decimal/", "host/", "real/")),
                            ("mpfr", ("host/", "real/"))):
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            for inc in includes(path):
                # The portability macros (the base layer, which includes
                # nothing) serve the sources of every piece; headers that
                # are installed keep to the public ones.
                if inc == PORTABILITY and path.suffix == ".cc":
                    continue
                private = inc.startswith("real/src/")
                if private or not inc.startswith(allowed):
                    if folder == "host" and path.suffix == ".cc" and \
                            inc.startswith("real/") and not private:
                        continue  # the stand-ins' definitions use real.h
                    errors.append(f"{path.relative_to(root)}: includes {inc}")
    for e in errors:
        print(e)
    if errors:
        print(f"check-layers: {len(errors)} violations")
        return 1
    print("check-layers: every include respects the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
