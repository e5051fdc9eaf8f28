// The code-set converters: each joins the reader of one code set to the writer of another.
#include <zov/asn1/asncodeset.h>

#include "asncodeset_t61.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovvebglobal.h>

#include <algorithm>
#include <bit>

namespace {

constexpr char kSource[] = "asnstrng";

using Input = const unsigned char*;
using Output = unsigned char*;

// A code set offers:
//   kUnit           the bytes of its shortest character
//   kLargest        the largest character that `read` gives
//   mostBytes(c)    the most that `write` produces for a character up to c
//   read and write  one character, moving the pointer; false refuses it

template <unsigned int Width, char32_t Largest>
struct FixedWidth {
    static constexpr unsigned int kUnit = Width;
    static constexpr char32_t kLargest = Largest;
    static constexpr unsigned int mostBytes(char32_t) { return Width; }

    static bool read(Input& at, Input, char32_t& character) {
        character = 0;
        for (unsigned int i = 0; i < Width; ++i) character = character << 8 | *at++;
        return true;
    }

    static bool write(Output& at, char32_t character) {
        if (character > Largest) return false;
        for (unsigned int i = Width; i-- > 0;) *at++ = static_cast<unsigned char>(character >> (8 * i));
        return true;
    }
};

using Latin1 = FixedWidth<1, 0xFF>;
using Bmp = FixedWidth<2, 0xFFFF>;
using Universal = FixedWidth<4, 0xFFFFFFFF>;

// RFC 2279, section 2.
struct Utf8 {
    static constexpr unsigned int kUnit = 1;
    static constexpr char32_t kLargest = 0x7FFFFFFF;

    // Two bytes carry 11 bits, and each further byte five more.
    static constexpr unsigned int mostBytes(char32_t character) {
        const auto bits = static_cast<unsigned int>(std::bit_width(static_cast<std::uint32_t>(character)));
        return bits <= 7 ? 1 : (bits + 3) / 5;
    }

    static bool read(Input& at, Input end, char32_t& character) {
        const unsigned char lead = *at++;
        character = lead;
        if (lead < 0x80) return true;

        const auto length = static_cast<unsigned int>(std::countl_one(lead));
        if (length < 2 || length > 6) return false;
        if (static_cast<std::size_t>(end - at) < length - 1) return refuseTruncated();
        character &= 0x7FU >> length;
        for (unsigned int i = 1; i < length; ++i, ++at) {
            if ((*at & 0xC0) != 0x80) return false;
            character = character << 6 | (*at & 0x3FU);
        }
        // An overlong form would let a malformed name pass for a proper one.
        return mostBytes(character) == length;
    }

    static bool write(Output& at, char32_t character) {
        if (character < 0x80) {
            *at++ = static_cast<unsigned char>(character);
            return true;
        }
        if (character > kLargest) return false;
        const unsigned int length = mostBytes(character);
        unsigned int shift = 6 * (length - 1);
        *at++ = static_cast<unsigned char>(0xFF00U >> length | character >> shift);
        while (shift != 0) {
            shift -= 6;
            *at++ = static_cast<unsigned char>(0x80 | (character >> shift & 0x3F));
        }
        return true;
    }

    [[gnu::cold]] static bool refuseTruncated() {
        ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON,
                            ZOVASNException(kSource, __LINE__, ASN_NO_MEMORY, "isValid() failed bounds check"));
        return false;
    }
};

struct T61 {
    static constexpr unsigned int kUnit = 1;
    static constexpr char32_t kLargest = 0xFFFF;
    static constexpr unsigned int mostBytes(char32_t) { return 2; }

    static bool read(Input& at, Input end, char32_t& character) {
        const unsigned char byte = *at++;
        if (byte < zov::t61::kFirstHighByte) {
            character = byte;
            return zov::t61::isUnchanged(byte);
        }
        character = at == end ? 0 : zov::t61::compose(byte, *at);
        if (character != 0) {
            ++at;
            return true;
        }
        character = zov::t61::kHighBytes[byte - zov::t61::kFirstHighByte];
        return character != 0;
    }

    static bool write(Output& at, char32_t character) {
        if (zov::t61::isUnchanged(character)) return Latin1::write(at, character);
        const zov::t61::Spelling spelling = zov::t61::spell(character);
        return spelling != 0 && (Latin1::write(at, spelling) || Bmp::write(at, spelling));
    }
};

enum class OnRefusal { kSetBack, kKeepConverted };

template <class From, class To>
int convert(const ZOVASNCBuffer& in, ZOVASNBuffer& out, OnRefusal onRefusal = OnRefusal::kSetBack) {
    const unsigned long length = in.data_len;
    if (length % From::kUnit != 0) return ASN_CANT_CONVERT;
    if (length == 0) return 0;
    if (in.isSecure()) out.security = ASN_SECURE;

    out.reserve(length / From::kUnit * To::mostBytes(From::kLargest));
    Output written = out.data + out.data_len;
    bool converted = true;
    for (Input at = in.data, end = at + length; converted && at != end;) {
        char32_t character = 0;
        converted = From::read(at, end, character) && To::write(written, character);
    }
    if (converted || onRefusal == OnRefusal::kKeepConverted)
        out.data_len = static_cast<unsigned int>(written - out.data);
    return converted ? 0 : ASN_CANT_CONVERT;
}

template <class From>
int convertToT61(const ZOVASNCBuffer& in, ZOVASNBuffer& out) {
    if (ZOVVEBGlobal::treatT61asLatin1()) return convert<From, Latin1>(in, out, OnRefusal::kKeepConverted);
    return convert<From, T61>(in, out);
}

template <class To>
int convertFromT61(const ZOVASNCBuffer& in, ZOVASNBuffer& out) {
    return ZOVVEBGlobal::treatT61asLatin1() ? convert<Latin1, To>(in, out) : convert<T61, To>(in, out);
}

template <class To>
int convertFromUtf8(const ZOVASNCBuffer& in, ZOVASNBuffer& out) {
    return convert<Utf8, To>(in, out, OnRefusal::kKeepConverted);
}

template <bool (*permitted)(char32_t)>
int copyIfAll(const ZOVASNCBuffer& in, ZOVASNBuffer& out) {
    return std::all_of(in.data, in.data + in.data_len, permitted) ? out.append(in) : ASN_CANT_CONVERT;
}

}  // namespace

int zovasn_IA52BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Latin1, Bmp>(in, out); }
int zovasn_IA52U(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Latin1, Universal>(in, out); }
int zovasn_IA52UTF8(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Latin1, Utf8>(in, out); }
int zovasn_IA52V(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return copyIfAll<zov::isVisibleCharacter>(in, out); }
int zovasn_IA52P(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return copyIfAll<zov::isPrintableCharacter>(in, out); }
int zovasn_IA52T61(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertToT61<Latin1>(in, out); }

int zovasn_V2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return out.append(in); }
int zovasn_P2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return out.append(in); }

int zovasn_BMP2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Bmp, Latin1>(in, out); }
int zovasn_BMP2U(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Bmp, Universal>(in, out); }
int zovasn_BMP2UTF8(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Bmp, Utf8>(in, out); }
int zovasn_BMP2T61(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertToT61<Bmp>(in, out); }

int zovasn_U2IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Universal, Latin1>(in, out); }
int zovasn_U2BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Universal, Bmp>(in, out); }
int zovasn_U2UTF8(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convert<Universal, Utf8>(in, out); }

int zovasn_UTF82IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertFromUtf8<Latin1>(in, out); }
int zovasn_UTF82BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertFromUtf8<Bmp>(in, out); }
int zovasn_UTF82U(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertFromUtf8<Universal>(in, out); }

int zovasn_T612BMP(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertFromT61<Bmp>(in, out); }
int zovasn_T612IA5(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return convertFromT61<Latin1>(in, out); }
