// Conversions between the content octets of the ASN.1 character string types.
//
// IA5 means Latin-1 here. BMP and U (Universal) are big-endian units of two and four bytes; surrogates are neither
// made nor joined. UTF-8 is that of RFC 2279, up to six bytes. T.61 is true T.61 unless ZOVVEBGlobal::setT61asLatin1
// has switched it to Latin-1. P is PrintableString and V is VisibleString.
//
// Each converter appends to `out`, leaves the cursor of `in` alone, and returns 0 or ASN_CANT_CONVERT; no character is
// ever replaced or dropped. After a refusal `out` is as it was, unless its comment says otherwise. Secure input makes
// `out` secure. Any thread may call them.
#pragma once

#include <zov/runtime/asnbuffer.h>

namespace zov {

/// A code set is named by the universal tag of its string type.
enum Codeset : unsigned int {
    kNoCodeset = 0,
    kCodesetUTF8 = 12,
    kCodesetPrintable = 19,
    kCodesetT61 = 20,
    kCodesetIA5 = 22,
    kCodesetVisible = 26,
    kCodesetUniversal = 28,
    kCodesetBMP = 30,
};

/// The 74 characters of PrintableString (X.680, 41.4).
constexpr bool isPrintableCharacter(char32_t c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '\'' && c <= ':' && c != '*') || c == ' ' ||
           c == '=' || c == '?';
}

constexpr bool isVisibleCharacter(char32_t c) noexcept { return c >= 0x20 && c <= 0x7E; }

}  // namespace zov

ZOV_API int zovasn_IA52BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_IA52U(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_IA52UTF8(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_IA52V(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_IA52P(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_IA52T61(const ZOVASNCBuffer& in, ZOVASNBuffer& out);

/// These two copy without a check.
ZOV_API int zovasn_V2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_P2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out);

ZOV_API int zovasn_BMP2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_BMP2U(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_BMP2UTF8(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
/// While T.61 is switched to Latin-1, `out` keeps what came before a refused character.
ZOV_API int zovasn_BMP2T61(const ZOVASNCBuffer& in, ZOVASNBuffer& out);

ZOV_API int zovasn_U2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_U2BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_U2UTF8(const ZOVASNCBuffer& in, ZOVASNBuffer& out);

/// These three refuse overlong and malformed sequences; `out` keeps what came before a refused character.
ZOV_API int zovasn_UTF82IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_UTF82BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_UTF82U(const ZOVASNCBuffer& in, ZOVASNBuffer& out);

ZOV_API int zovasn_T612BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
ZOV_API int zovasn_T612IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out);
