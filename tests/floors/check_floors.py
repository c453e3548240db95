#!/usr/bin/env python3
"""Each folder includes only its own floor and those below it, so that the parts stay
separable: the toolkit-free core never reaches up into the window, nor the text into the
editor. editor/ and view/ are one floor, the editor control, split by concern."""
import pathlib
import re
import sys

FLOORS = {
    "platform": 0,
    "text": 1,
    "search": 2,
    "recovery": 2,
    "highlight": 3,
    "structure": 4,
    "editor": 5,
    "view": 5,
    "app": 6,
    "qt": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.M)

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
faults = []
for folder, floor in FLOORS.items():
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            if target in FLOORS and FLOORS[target] > floor:
                faults.append(f"{path.relative_to(root)} includes {target}/, a floor above it")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
