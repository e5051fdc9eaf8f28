// Comparing distinguished names (RFC 5280, 7.1), and the hash that agrees with the comparison.

#include "internal/runtime/hashmix.h"
#include "x500/attribute.h"
#include "x500/stringprep.h"

#include <zov/asn1/asncodeset.h>
#include <zov/x500/asnnames.h>

#include <algorithm>
#include <cstdint>

namespace {

/// Graphic ASCII, which is never skipped, as the hash takes it: of it only a to z change case.
constexpr bool isGraphicAscii(char32_t c) noexcept { return c > ' ' && c <= '~'; }
constexpr unsigned int foldedAscii(char32_t c) noexcept { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

using zov::NameText;

NameText codePoints(const ZOVASNBuffer& universal) { return NameText(universal.bytes(), zov::kUniversalUnits); }

/// Whether `b` has the string type, the form and the octets of `a`, whose plain text `plainA` holds: zov::plainText
/// then gives `b` the same text, as it looks at nothing else. The names of a path nearly always repeat their issuers'
/// octets, and this spares the second look at each character.
bool hasSamePlainText(const ZOVASNAny& a, zov::Bytes plainA, const ZOVASNAny& b) {
    if (b.get_tag() != a.get_tag() || b.get_class() != a.get_class() || !b.is_present()) return false;
    const zov::Bytes content = b.bytes();
    return content.data() && std::ranges::equal(content, plainA) &&
           b.should_generate_constructed() == a.should_generate_constructed();
}

/// Nothing unless both values are directory strings whose characters can be read.
std::optional<int> compareAsText(const ZOVASNAny& a, const ZOVASNAny& b) {
    if (const auto plainA = zov::plainText(a)) {
        if (hasSamePlainText(a, *plainA, b)) return 0;
        if (const auto plainB = zov::plainText(b)) return zov::compareFoldingSpaces(*plainA, *plainB);
    }

    ZOVASNDirectoryString stringA, stringB;
    if (!zov::readDirectoryString(a, stringA) || !zov::readDirectoryString(b, stringB)) return std::nullopt;
    ZOVASNBuffer textA, textB;
    if (stringA.get_codeset() == zov::kCodesetPrintable && stringB.get_codeset() == zov::kCodesetPrintable) {
        if (stringA.get_value_printable(textA) != 0 || stringB.get_value_printable(textB) != 0) return std::nullopt;
        return zov::compareFoldingSpaces(textA.bytes(), textB.bytes());
    }
    if (stringA.get_value_Univ(textA) != 0 || stringB.get_value_Univ(textB) != 0) return std::nullopt;
    return zov::comparePrepared(codePoints(textA), codePoints(textB));
}

template <class Element, class List>
int compareElements(const List& a, const List& b) {
    if (!a.is_present() || !b.is_present()) return ZOVASNObject::compare(a, b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (unsigned int i = 0; i < a.size(); ++i) {
        if (const int order = Element::compare(*a[i], *b[i])) return order;
    }
    return 0;
}

/// A hash of just those parts of a name that no comparison overlooks, taken a number at a time.
class MatchingHash {
public:
    void add(const ZOVASNAVA& ava) {
        for (const unsigned int arc : ava.type.arcs()) take(arc);
        addValue(ava.value);
    }

    std::size_t result() const { return hash_; }

private:
    void addValue(const ZOVASNAny& value) {
        if (const auto content = zov::asciiStringContent(value); content && addPlainText(*content)) return;
        ZOVASNDirectoryString string;
        ZOVASNBuffer universal, der;
        if (zov::readDirectoryString(value, string) && string.get_value_Univ(universal) == 0) {
            addText(codePoints(universal));
        } else if (value.write(der) == 0) {
            hash_ = zov::mix(hash_, zov::hashBytes(der.bytes()));
        }
    }

    /// What addText adds for the plain text of zov::plainText, visible ASCII, of which it skips the space alone, in the
    /// same look at each character that tells whether the text is plain: the same text in another code set must give
    /// the same hash. False, with nothing added, for octets that are not such text.
    bool addPlainText(zov::Bytes content) {
        std::uint64_t hash = hash_;
        for (const unsigned char c : content) {
            if (isGraphicAscii(c)) {
                hash = zov::mix(hash, foldedAscii(c));
            } else if (c != ' ') {
                return false;
            }
        }
        hash_ = hash;
        return true;
    }

    void addText(NameText text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            // Most names are graphic ASCII: the same answer as the general case below, without its two calls for each
            // character.
            if (isGraphicAscii(c)) {
                take(foldedAscii(c));
            } else if (!zov::isSkippableCharacter(c)) {
                take(ZOVASNUniversalString::toUpper(c));
            }
        }
    }

    void take(unsigned int number) { hash_ = zov::mix(hash_, number); }

    std::uint64_t hash_ = 0;
};

}  // namespace

int ZOVASNAVA::compare(const ZOVASNAVA& a, const ZOVASNAVA& b) {
    if (const int order = ZOVASNObjectID::compare(a.type, b.type)) return order;
    const std::optional<int> order = compareAsText(a.value, b.value);
    return order ? *order : ZOVASNObject::compare(a, b);
}

int ZOVASNRDN::compare(const ZOVASNRDN& a, const ZOVASNRDN& b) { return compareElements<ZOVASNAVA>(a, b); }

int ZOVASNx500Name::compare(const ZOVASNx500Name& a, const ZOVASNx500Name& b) {
    return compareElements<ZOVASNRDN>(a, b);
}

std::size_t ZOVASNx500Name::matching_hash() const {
    MatchingHash hash;
    if (!is_present()) return hash.result();
    for (const ZOVASNRDN& rdn : *this) {
        for (const ZOVASNAVA& ava : rdn) hash.add(ava);
    }
    return hash.result();
}
