// Matching of directory strings after a simplified LDAP string preparation (RFC 4518).
//
// Characters mapped to nothing are dropped, case is folded one character at a time, and spaces are insignificant at
// the ends and equal in runs. There is no normalisation and no check of bidirectional text.
#pragma once

#include "x500/nametext.h"

namespace zov {

bool isSpaceCharacter(char32_t c);
bool isMappedToNothing(char32_t c);
bool isSkippableCharacter(char32_t c);
bool isUnassignedCodePoint(char32_t c);

/// Orders two texts of one byte a character, in which only 0x20 is a space and nothing is dropped.
int compareFoldingSpaces(Bytes a, Bytes b);
/// Orders two texts of code points. Meeting an unassigned one gives 1, whichever side holds it.
int comparePrepared(NameText a, NameText b);

}  // namespace zov
