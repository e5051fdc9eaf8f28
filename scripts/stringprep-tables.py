#!/usr/bin/env python3
"""Prints src/x500/stringprep_tables.h, the character classes that name comparison needs.

String preparation is fixed to Unicode 3.2 (RFC 3454, 1.2), so the result does not depend on the Python version.
"""

import stringprep
import sys
from unicodedata import ucd_3_2_0

ZERO_WIDTH_SPACE = 0x200B
# RFC 4518, 2.2 picks these by hand and the rest by general category.
CONTROLS_MAPPED_TO_SPACE = {*range(0x09, 0x0E), 0x85}
INVISIBLE = {0xAD, 0x34F, 0x1806, *range(0x180B, 0x180E), ZERO_WIDTH_SPACE, *range(0xFE00, 0xFE10), 0xFFFC}


def is_space(c):
    return c in CONTROLS_MAPPED_TO_SPACE or (ucd_3_2_0.category(chr(c))[0] == "Z" and c != ZERO_WIDTH_SPACE)


def is_mapped_to_nothing(c):
    return c in INVISIBLE or (ucd_3_2_0.category(chr(c)) in ("Cc", "Cf") and c not in CONTROLS_MAPPED_TO_SPACE)


def is_unassigned(c):
    return stringprep.in_table_a1(chr(c))


def print_table(name, comment, belongs):
    ranges = []
    for c in filter(belongs, range(sys.maxunicode + 1)):
        if ranges and ranges[-1][1] == c - 1:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    cells = [f"{{0x{first:05X}, 0x{last:05X}}}," for first, last in ranges]
    print(f"\n/// {comment}\ninline constexpr CodePointRange {name}[] = {{")
    for i in range(0, len(cells), 5):
        print("    " + " ".join(cells[i : i + 5]))
    print("};")


print("""\
// Character classes of LDAP string preparation, as sorted ranges. Made by scripts/stringprep-tables.py: do not edit.
#pragma once

namespace zov {

/// Both ends are included.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// clang-format off""")
print_table("kSpaceCharacters", "Mapped to SPACE (RFC 4518, 2.2).", is_space)
print_table("kMappedToNothing", "Mapped to nothing (RFC 4518, 2.2).", is_mapped_to_nothing)
print_table("kUnassignedCodePoints", "Unassigned in Unicode 3.2 (RFC 3454, table A.1).", is_unassigned)
print("// clang-format on\n\n}  // namespace zov")
