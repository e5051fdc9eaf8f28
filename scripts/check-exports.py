#!/usr/bin/env python3
"""Usage: check-exports.py PREFIX. Fails if an installed library exports a name that no installed header declares."""
import re
import subprocess
import sys
from pathlib import Path

prefix = Path(sys.argv[1])
code = "\n".join(re.sub(r"//.*", "", header.read_text()) for header in prefix.glob("include/zov/**/*.h"))
declared = set(re.findall(r"\w+", code)) - {"std"}

stray = []
for library in sorted(prefix.glob("lib/*.so")):
    symbols = subprocess.run(["nm", "-DCj", "--defined-only", library], check=True, capture_output=True, text=True)
    for symbol in symbols.stdout.splitlines():
        name = re.sub(r"^[\w\- ]+ (for|to) ", "", symbol)  # "vtable for", "virtual thunk to"
        outermost = re.search(r"(?:zov::)?(\w+)(?=::|[<(]|$)", name)
        if not outermost or outermost[1] not in declared:
            stray.append(f"{library.name} exports {symbol}")
sys.exit("\n".join(stray) or None)
