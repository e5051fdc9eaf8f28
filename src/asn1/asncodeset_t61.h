// The character repertoire of T.61 (Teletex), in both directions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zov::t61 {

inline constexpr unsigned int kFirstHighByte = 0xA0;
inline constexpr unsigned int kFirstDiacritic = 0xC1;

/// The characters of the bytes from A0 on; 0 where there is none. A diacritic that stands alone has a private-use
/// character, so that it survives a round trip.
// clang-format off
inline constexpr std::array<char16_t, 96> kHighBytes = {
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x0024, 0x00A5, 0x0023, 0x00A7,  // A0
    0x00A4, 0x0000, 0x0000, 0x00AB, 0x0000, 0x0000, 0x0000, 0x0000,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00D7, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00F7, 0x0000, 0x0000, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x0000, 0xE006, 0xE007, 0xE008, 0xE009, 0xE00A, 0xE00B, 0xE00C,  // C0
    0xE00D, 0x0000, 0xE00E, 0xE011, 0xE013, 0xE00F, 0xE012, 0xE010,  // C8
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // D0
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // D8
    0x2126, 0x00C6, 0x00D0, 0x00AA, 0x0126, 0x0000, 0x0132, 0x013F,  // E0
    0x0141, 0x00D8, 0x0152, 0x00BA, 0x00DE, 0x0166, 0x014A, 0x0149,  // E8
    0x0138, 0x00E6, 0x0111, 0x00F0, 0x0127, 0x0131, 0x0133, 0x0140,  // F0
    0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x0167, 0x014B, 0x0000,  // F8
};
// clang-format on

/// A diacritic comes before its base. With a space as the base it gives the spacing form of the accent.
struct Diacritic {
    std::string_view bases;
    std::u16string_view composed;
};

inline constexpr std::array<Diacritic, 15> kDiacritics = {{
    {"AEIOUaeiou", u"ÀÈÌÒÙàèìòù"},                                     // C1 grave
    {"ACEILNORSUYZaceilnorsuyz ", u"ÁĆÉÍĹŃÓŔŚÚÝŹáćéíĺńóŕśúýź\u00B4"},  // C2 acute
    {"ACEGHIJOSUWYaceghijosuwy", u"ÂĈÊĜĤÎĴÔŜÛŴŶâĉêĝĥîĵôŝûŵŷ"},         // C3 circumflex
    {"AINOUainou", u"ÃĨÑÕŨãĩñõũ"},                                     // C4 tilde
    {"AEIOUaeiou ", u"ĀĒĪŌŪāēīōū\u203E"},                              // C5 macron
    {"AGUagu ", u"ĂĞŬăğŭ\u02D8"},                                      // C6 breve
    {"CEGIZcegz ", u"ĊĖĠİŻċėġż\u02D9"},                                // C7 dot above
    {"AEIOUYaeiouy ", u"ÄËÏÖÜŸäëïöüÿ\u00A8"},                          // C8 diaeresis
    {},
    {"AUau ", u"ÅŮåů\u02DA"},                          // CA ring above
    {"CGKLNRSTcgklnrst ", u"ÇĢĶĻŅŖŞŢçģķļņŗşţ\u00B8"},  // CB cedilla
    {},
    {"OUou ", u"ŐŰőű\u02DD"},                              // CD double acute
    {"AEIUaeiu ", u"ĄĘĮŲąęįų\u02DB"},                      // CE ogonek
    {"CDELNRSTZcdelnrstz ", u"ČĎĚĽŇŘŠŤŽčďěľňřšťž\u02C7"},  // CF caron
}};

/// Whether a code stands for the same character in T.61 and in Unicode.
constexpr bool isUnchanged(char32_t code) {
    switch (code) {
        case '#':
        case '$':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '}':
        case '~': return false;
        default: return code < kFirstHighByte;
    }
}

/// The character that two bytes make together, or 0.
constexpr char16_t compose(unsigned char first, unsigned char second) {
    if (first - kFirstDiacritic >= kDiacritics.size()) return 0;
    const Diacritic& diacritic = kDiacritics[first - kFirstDiacritic];
    const std::size_t at = diacritic.bases.find(static_cast<char>(second));
    return at == std::string_view::npos ? 0 : diacritic.composed[at];
}

/// A byte, or a diacritic in the high half and its base in the low half.
using Spelling = std::uint16_t;

/// Calls `visit(character, spelling)` for every character that is not unchanged.
template <class Visit>
constexpr void forEachSpelling(Visit visit) {
    for (unsigned int i = 0; i < kHighBytes.size(); ++i) {
        if (kHighBytes[i] != 0) visit(kHighBytes[i], static_cast<Spelling>(kFirstHighByte + i));
    }
    for (unsigned int i = 0; i < kDiacritics.size(); ++i) {
        const Diacritic& diacritic = kDiacritics[i];
        for (std::size_t at = 0; at < diacritic.bases.size(); ++at) {
            const auto base = static_cast<unsigned char>(diacritic.bases[at]);
            visit(diacritic.composed[at], static_cast<Spelling>((kFirstDiacritic + i) << 8 | base));
        }
    }
}

/// Up to the end of Latin Extended-A, which holds all the letters.
inline constexpr auto kLatinSpellings = [] {
    std::array<Spelling, 0x180> table{};
    forEachSpelling([&](char16_t character, Spelling spelling) {
        if (character < table.size()) table[character] = spelling;
    });
    return table;
}();

/// The spelling of a character that is not unchanged, or 0.
constexpr Spelling spell(char32_t wanted) {
    if (wanted < kLatinSpellings.size()) return kLatinSpellings[wanted];
    Spelling found = 0;
    forEachSpelling([&](char16_t character, Spelling spelling) {
        if (character == wanted) found = spelling;
    });
    return found;
}

}  // namespace zov::t61
