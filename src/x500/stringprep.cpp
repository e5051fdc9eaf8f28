// Matching of directory strings after a simplified LDAP string preparation (RFC 4518).

#include "x500/stringprep.h"

#include "x500/stringprep_tables.h"

#include <zov/asn1/asnstrng.h>

#include <algorithm>

namespace zov {
namespace {

bool contains(std::span<const CodePointRange> ranges, char32_t c) {
    const auto range = std::partition_point(ranges.begin(), ranges.end(), [c](auto r) { return r.last < c; });
    return range != ranges.end() && range->first <= c;
}

// Nearly every character of a name is one of these, and no table holds any of them.
bool isGraphicAscii(char32_t c) { return c > ' ' && c <= '~'; }

NameText withoutSkippable(NameText text) {
    while (!text.empty() && isSkippableCharacter(text[0])) text = text.from(1);
    return text;
}

// Once one side has run out, the side that still has something to say is the greater.
int compareRests(NameText a, NameText b) { return a.empty() ? -static_cast<int>(!b.empty()) : 1; }

}  // namespace

bool isSpaceCharacter(char32_t c) { return !isGraphicAscii(c) && contains(kSpaceCharacters, c); }
bool isMappedToNothing(char32_t c) { return !isGraphicAscii(c) && contains(kMappedToNothing, c); }
bool isSkippableCharacter(char32_t c) { return isSpaceCharacter(c) || isMappedToNothing(c); }
bool isUnassignedCodePoint(char32_t c) { return !isGraphicAscii(c) && contains(kUnassignedCodePoints, c); }

int compareFoldingSpaces(Bytes first, Bytes second) {
    if (asText(first) == asText(second)) return 0;
    NameText a = NameText(first).withoutLeadingSpaces();
    NameText b = NameText(second).withoutLeadingSpaces();
    while (!a.empty() && !b.empty()) {
        if (a[0] == ' ' && b[0] == ' ') {
            a = a.withoutLeadingSpaces();
            b = b.withoutLeadingSpaces();
            continue;
        }
        const unsigned int x = ZOVASNIA5String::toUpper(a.bytes()[0]);
        const unsigned int y = ZOVASNIA5String::toUpper(b.bytes()[0]);
        if (x != y) return x < y ? -1 : 1;
        a = a.from(1);
        b = b.from(1);
    }
    return compareRests(a.withoutLeadingSpaces(), b.withoutLeadingSpaces());
}

int comparePrepared(NameText a, NameText b) {
    a = withoutSkippable(a);
    b = withoutSkippable(b);
    while (!a.empty() && !b.empty()) {
        if (isSpaceCharacter(a[0]) && isSpaceCharacter(b[0])) {
            a = withoutSkippable(a);
            b = withoutSkippable(b);
        } else if (isMappedToNothing(a[0])) {
            a = a.from(1);
        } else if (isMappedToNothing(b[0])) {
            b = b.from(1);
        } else {
            // Its folding is unknown, so such a character is prohibited (RFC 4518, 2.4).
            if (isUnassignedCodePoint(a[0]) || isUnassignedCodePoint(b[0])) return 1;
            const unsigned int x = ZOVASNUniversalString::toUpper(a[0]);
            const unsigned int y = ZOVASNUniversalString::toUpper(b[0]);
            if (x != y) return x < y ? -1 : 1;
            a = a.from(1);
            b = b.from(1);
        }
    }
    return compareRests(withoutSkippable(a), withoutSkippable(b));
}

}  // namespace zov
