#!/usr/bin/env python3
"""Usage: check-exports.py PREFIX [PRIVATE]. Fails if an installed library exports a name that no installed header
declares, nor a header of PRIVATE: the folder of headers, never installed, through which the main library and its back
ends reach each other (a back end may use nothing else of the library that is not public)."""
import re
import subprocess
import sys
from pathlib import Path

prefix = Path(sys.argv[1])
headers = list(prefix.glob("include/zov/**/*.h"))
if len(sys.argv) > 2:
    headers += Path(sys.argv[2]).glob("**/*.h")
code = "\n".join(re.sub(r"//.*", "", header.read_text()) for header in headers)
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
