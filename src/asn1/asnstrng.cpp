// The character string types: choosing a code set, and converting from any code set to any other.
#include <zov/asn1/asnstrng.h>

#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <array>

using enum zov::Codeset;

namespace {

using Converter = int (*)(const ZOVASNCBuffer&, ZOVASNBuffer&);

int copy(const ZOVASNCBuffer& in, ZOVASNBuffer& out) { return out.append(in); }

template <Converter first, Converter second>
int chain(const ZOVASNCBuffer& in, ZOVASNBuffer& out) {
    ZOVASNBuffer between;
    ZOV_RETURN_IF_ERROR(first(in, between));
    return second(between, out);
}

constexpr std::array kCodesets = {kCodesetIA5, kCodesetPrintable, kCodesetVisible, kCodesetT61,
                                  kCodesetBMP, kCodesetUniversal, kCodesetUTF8};

// A row for each source and a column for each target, both in the order of kCodesets. A multi-byte character of UTF-8
// or T.61 has a byte outside ASCII, so a check of the bytes is enough to refuse it.
// clang-format off
constexpr std::array<std::array<Converter, kCodesets.size()>, kCodesets.size()> kConverters = {{
    {copy, zovasn_IA52P, zovasn_IA52V, zovasn_IA52T61, zovasn_IA52BMP, zovasn_IA52U, zovasn_IA52UTF8},
    {copy, copy, copy, copy, zovasn_IA52BMP, zovasn_IA52U, copy},
    {copy, zovasn_IA52P, copy, zovasn_IA52T61, zovasn_IA52BMP, zovasn_IA52U, copy},
    {zovasn_T612IA5, zovasn_IA52P, chain<zovasn_T612IA5, zovasn_IA52V>, copy,
     zovasn_T612BMP, chain<zovasn_T612BMP, zovasn_BMP2U>, chain<zovasn_T612BMP, zovasn_BMP2UTF8>},
    {zovasn_BMP2IA5, chain<zovasn_BMP2IA5, zovasn_IA52P>, chain<zovasn_BMP2IA5, zovasn_IA52V>, zovasn_BMP2T61,
     copy, zovasn_BMP2U, zovasn_BMP2UTF8},
    {zovasn_U2IA5, chain<zovasn_U2IA5, zovasn_IA52P>, chain<zovasn_U2IA5, zovasn_IA52V>,
     chain<zovasn_U2BMP, zovasn_BMP2T61>, zovasn_U2BMP, copy, zovasn_U2UTF8},
    {zovasn_UTF82IA5, zovasn_IA52P, zovasn_IA52V, chain<zovasn_UTF82BMP, zovasn_BMP2T61>,
     zovasn_UTF82BMP, zovasn_UTF82U, copy},
}};
// clang-format on

std::size_t indexOf(unsigned int codeset) {
    return std::find(kCodesets.begin(), kCodesets.end(), codeset) - kCodesets.begin();
}

bool isCodeset(unsigned int codeset) { return indexOf(codeset) < kCodesets.size(); }

int convert(unsigned int source, zov::Codeset target, const ZOVASNCBuffer& in, ZOVASNBuffer& out) {
    return isCodeset(source) ? kConverters[indexOf(source)][indexOf(target)](in, out) : ASN_CANT_CONVERT;
}

ZOVASNCBuffer viewOf(const char* text) { return ZOVASNCBuffer(zov::asBytes(zov::textOf(text))); }

template <class Unit>
ZOVASNBuffer bigEndian(const Unit* units, ZOVASNSecurityType security) {
    ZOVASNBuffer bytes(security);
    for (; units && *units != 0; ++units) {
        for (unsigned int i = sizeof(Unit); i-- > 0;) bytes.append(static_cast<unsigned char>(*units >> (8 * i)));
    }
    return bytes;
}

bool isAscii(unsigned char byte) { return byte < 0x80; }

}  // namespace

void ZOVASNCharString::set_tag(unsigned int tag) { set_codeset(tag); }

int ZOVASNCharString::set_codeset(unsigned int codeset) {
    if (!check_accepted_codeset(codeset)) return ASN_CODESET_NOT_PERMITTED;
    ZOVASNObject::set_tag(codeset);
    return 0;
}

// A string that has no code set yet still has the tag of an OCTET STRING.
unsigned int ZOVASNCharString::get_codeset() const { return get_tag() == 4 ? kNoCodeset : get_tag(); }

int ZOVASNCharString::set_value_uninterpreted(const ZOVASNCBuffer& bytes) {
    if (bytes.isSecure()) content().setSecurity(ASN_SECURE);
    return set_value(bytes.bytes());
}

int ZOVASNCharString::set_value_uninterpreted(const unsigned char* bytes, unsigned int length) {
    return set_value(bytes, length);
}

int ZOVASNCharString::store(zov::Codeset codeset, const ZOVASNCBuffer& text) {
    if (!check_accepted_codeset(codeset)) return ASN_CODESET_NOT_PERMITTED;
    ZOV_RETURN_IF_ERROR(set_value_uninterpreted(text));
    return set_codeset(codeset);
}

int ZOVASNCharString::set_value_printable(const ZOVASNCBuffer& text) { return store(kCodesetPrintable, text); }
int ZOVASNCharString::set_value_visible(const ZOVASNCBuffer& text) { return store(kCodesetVisible, text); }
int ZOVASNCharString::set_value_T61(const ZOVASNCBuffer& text) { return store(kCodesetT61, text); }
int ZOVASNCharString::set_value_BMP(const ZOVASNCBuffer& text) { return store(kCodesetBMP, text); }
int ZOVASNCharString::set_value_Univ(const ZOVASNCBuffer& text) { return store(kCodesetUniversal, text); }
int ZOVASNCharString::set_value_UTF8(const ZOVASNCBuffer& text) { return store(kCodesetUTF8, text); }

int ZOVASNCharString::set_value_C(const char* text) { return set_value_C(viewOf(text)); }
int ZOVASNCharString::set_value_printable(const char* text) { return set_value_printable(viewOf(text)); }
int ZOVASNCharString::set_value_visible(const char* text) { return set_value_visible(viewOf(text)); }
int ZOVASNCharString::set_value_T61(const char* text) { return set_value_T61(viewOf(text)); }
int ZOVASNCharString::set_value_UTF8(const char* text) { return set_value_UTF8(viewOf(text)); }

int ZOVASNCharString::set_value_IA5(const char* text, bool chooseCodeset) {
    return set_value_IA5(viewOf(text), chooseCodeset);
}

int ZOVASNCharString::set_value_BMP(const unsigned short* units) {
    return set_value_BMP(bigEndian(units, get_security()));
}

int ZOVASNCharString::set_value_Univ(const unsigned int* units) {
    return set_value_Univ(bigEndian(units, get_security()));
}

int ZOVASNCharString::set_value_UTF8_checked(const char* text) {
    return isUTF8(text) ? set_value_UTF8(text) : ASN_CANT_CONVERT;
}

int ZOVASNCharString::set_value_UTF8_checked(const ZOVASNCBuffer& text) {
    return isUTF8(text) ? set_value_UTF8(text) : ASN_CANT_CONVERT;
}

int ZOVASNCharString::set_value_C(const ZOVASNCBuffer& text) {
    return std::all_of(text.data, text.data + text.data_len, isAscii) ? set_value_IA5(text, true) : ASN_CANT_CONVERT;
}

// Empty when the code set cannot hold the text. It goes through the virtual setters, which a subclass may guard.
std::optional<int> ZOVASNCharString::store_converted(zov::Codeset target, const ZOVASNCBuffer& latin1) {
    ZOVASNBuffer text(get_security());
    if (convert(kCodesetIA5, target, latin1, text) != 0) return std::nullopt;
    switch (target) {
        case kCodesetPrintable: return set_value_printable(text);
        case kCodesetT61: return set_value_T61(text);
        case kCodesetVisible: return set_value_visible(text);
        case kCodesetBMP: return set_value_BMP(text);
        case kCodesetUTF8: return set_value_UTF8(text);
        case kCodesetUniversal: return set_value_Univ(text);
        default: return store(kCodesetIA5, text);
    }
}

int ZOVASNCharString::set_value_IA5(const ZOVASNCBuffer& text, bool chooseCodeset) {
    if (!chooseCodeset) return store(kCodesetIA5, text);
    for (const auto eligible :
         {&ZOVASNCharString::check_preferred_codeset, &ZOVASNCharString::check_accepted_codeset}) {
        for (const zov::Codeset codeset : {kCodesetPrintable, kCodesetT61, kCodesetVisible, kCodesetIA5, kCodesetBMP,
                                           kCodesetUTF8, kCodesetUniversal}) {
            if (!(this->*eligible)(codeset)) continue;
            if (const std::optional<int> status = store_converted(codeset, text)) return *status;
        }
    }
    return ASN_CODESET_NOT_PERMITTED;
}

int ZOVASNCharString::set_value_ps_or_utf8(const ZOVASNCBuffer& text) {
    for (const zov::Codeset codeset : {kCodesetPrintable, kCodesetUTF8, kCodesetUniversal}) {
        if (!check_preferred_codeset(codeset)) continue;
        if (const std::optional<int> status = store_converted(codeset, text)) return *status;
    }
    return ASN_CODESET_NOT_PERMITTED;
}

// A DEFAULT may be a plain OCTET STRING that was given this object's tag, so its tag is asked and not its code set.
int ZOVASNCharString::append_as(zov::Codeset target, ZOVASNBuffer& out) const {
    const auto* const holder = value_or_default<ZOVASNOctetString>(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    const ZOVASNCBuffer value(holder->bytes(), content().isSecure() ? ASN_SECURE : ASN_NORMAL);
    return convert(holder->get_tag(), target, value, out);
}

int ZOVASNCharString::convert2IA5(ZOVASNBuffer& out) const { return append_as(kCodesetIA5, out); }
int ZOVASNCharString::convert2printable(ZOVASNBuffer& out) const { return append_as(kCodesetPrintable, out); }
int ZOVASNCharString::convert2visible(ZOVASNBuffer& out) const { return append_as(kCodesetVisible, out); }
int ZOVASNCharString::convert2T61(ZOVASNBuffer& out) const { return append_as(kCodesetT61, out); }
int ZOVASNCharString::convert2BMP(ZOVASNBuffer& out) const { return append_as(kCodesetBMP, out); }
int ZOVASNCharString::convert2Univ(ZOVASNBuffer& out) const { return append_as(kCodesetUniversal, out); }
int ZOVASNCharString::convert2UTF8(ZOVASNBuffer& out) const { return append_as(kCodesetUTF8, out); }

int ZOVASNCharString::get_value_IA5(ZOVASNBuffer& out) const { return convert2IA5(out); }
int ZOVASNCharString::get_value_printable(ZOVASNBuffer& out) const { return convert2printable(out); }
int ZOVASNCharString::get_value_visible(ZOVASNBuffer& out) const { return convert2visible(out); }
int ZOVASNCharString::get_value_T61(ZOVASNBuffer& out) const { return convert2T61(out); }
int ZOVASNCharString::get_value_BMP(ZOVASNBuffer& out) const { return convert2BMP(out); }
int ZOVASNCharString::get_value_Univ(ZOVASNBuffer& out) const { return convert2Univ(out); }
int ZOVASNCharString::get_value_UTF8(ZOVASNBuffer& out) const { return convert2UTF8(out); }

int ZOVASNCharString::get_value_C(ZOVASNBuffer& out, char substitute) const {
    ZOV_RETURN_IF_ERROR(convert2IA5(out));
    for (unsigned int i = 0; i < out.data_len; ++i) {
        if (isAscii(out.data[i])) continue;
        if (substitute == 0) {
            out.truncate(i);
            return ASN_CANT_CONVERT;
        }
        out.data[i] = static_cast<unsigned char>(substitute);
    }
    return 0;
}

int ZOVASNCharString::convert_in_place(zov::Codeset target) {
    if (!is_present() && !is_defaultable()) return ASN_VALUE_NOT_SET;
    if (!check_accepted_codeset(target)) return ASN_CODESET_NOT_PERMITTED;
    if (is_present() && get_tag() == target) {
        return target == kCodesetBMP || target == kCodesetUniversal ? 0 : set_codeset(target);
    }
    ZOVASNBuffer converted;
    return append_as(target, converted) == 0 ? store(target, converted) : ASN_CANT_CONVERT;
}

int ZOVASNCharString::convert2IA5() { return convert_in_place(kCodesetIA5); }
int ZOVASNCharString::convert2printable() { return convert_in_place(kCodesetPrintable); }
int ZOVASNCharString::convert2visible() { return convert_in_place(kCodesetVisible); }
int ZOVASNCharString::convert2T61() { return convert_in_place(kCodesetT61); }
int ZOVASNCharString::convert2BMP() { return convert_in_place(kCodesetBMP); }
int ZOVASNCharString::convert2Univ() { return convert_in_place(kCodesetUniversal); }
int ZOVASNCharString::convert2UTF8() { return convert_in_place(kCodesetUTF8); }

bool ZOVASNCharString::isUTF8(const ZOVASNCBuffer& text) {
    const zov::Bytes bytes = text.bytes();
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned char lead = bytes[at++];
        if (isAscii(lead)) continue;
        if (lead < 0xC2 || lead > 0xEF) return false;
        const std::size_t end = at + (lead < 0xE0 ? 1 : 2);
        if (end > bytes.size() || (lead == 0xE0 && bytes[at] < 0xA0)) return false;
        for (; at < end; ++at) {
            if ((bytes[at] & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

bool ZOVASNCharString::isUTF8(const char* text) { return isUTF8(viewOf(text)); }

bool ZOVASNDirectoryString::check_type(unsigned int tag, int tagClass) const {
    return tagClass == get_class() && tag != kCodesetVisible && isCodeset(tag);
}

bool ZOVASNDirectoryString::check_accepted_codeset(unsigned int codeset) const { return isCodeset(codeset); }

bool ZOVASNDirectoryString::check_preferred_codeset(unsigned int codeset) const {
    return codeset == kCodesetPrintable || codeset == kCodesetT61 || codeset == kCodesetUTF8 ||
           codeset == kCodesetUniversal;
}

int ZOVASNDirectoryString::normalize() {
    constexpr std::array kNarrowCodesets = {kCodesetPrintable, kCodesetT61,  kCodesetVisible,
                                            kCodesetIA5,       kCodesetUTF8, kCodesetBMP};
    for (const zov::Codeset codeset : kNarrowCodesets) {
        if (check_preferred_codeset(codeset) && convert_in_place(codeset) == 0) return 0;
    }
    if (!check_preferred_codeset(kCodesetUniversal)) {
        for (const zov::Codeset codeset : kNarrowCodesets) {
            if (convert_in_place(codeset) == 0) return 0;
        }
    }
    return convert2Univ();
}

bool ZOVASNIA5String::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetIA5; }
bool ZOVASNPrintableString::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetPrintable; }
bool ZOVASNVisibleString::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetVisible; }
bool ZOVASNTeletexString::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetT61; }
bool ZOVASNBMPString::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetBMP; }
bool ZOVASNUniversalString::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetUniversal; }
bool ZOVASNUTF8String::check_accepted_codeset(unsigned int codeset) const { return codeset == kCodesetUTF8; }

ZOV_ASN_DEFINE_IDENTITY(ZOVASNUTF8String)

unsigned char ZOVASNIA5String::toUpper(unsigned char c) {
    const bool lower = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    return lower ? c - 0x20 : c;
}

// Latin Extended-A pairs each capital with the next code. The capitals are even in some runs and odd in the others.
unsigned int ZOVASNBMPString::toUpper(unsigned int c) {
    if (c < 0xFF) return ZOVASNIA5String::toUpper(static_cast<unsigned char>(c));
    if (c == 0xFF) return 0x178;
    if (c <= 0x137 || (c >= 0x14A && c <= 0x177)) return c & ~1U;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c - 1) | 1U;
    return c;
}

unsigned int ZOVASNUniversalString::toUpper(unsigned int c) {
    switch (c) {
        case 0x3BC: return 0xB5;
        // These fold to two characters, which come packed as the halves of one value.
        case 0x730073: return 0xDF;
        case 0x690307: return 0x130;
        default: return ZOVASNBMPString::toUpper(c);
    }
}

int ZOVASNIA5String::compareCaseInsensitive(const ZOVASNCBuffer& a, const ZOVASNCBuffer& b) {
    for (unsigned int i = 0; i < std::min(a.data_len, b.data_len); ++i) {
        if (const int difference = toUpper(a.data[i]) - toUpper(b.data[i]); difference != 0) return difference;
    }
    return (a.data_len > b.data_len) - (a.data_len < b.data_len);
}

int ZOVASNIA5String::compareCaseInsensitive(const ZOVASNIA5String& a, const ZOVASNIA5String& b) {
    ZOVASNBuffer first, second;
    if (a.get_value_IA5(first) != 0 || b.get_value_IA5(second) != 0) return ZOVASNObject::compare(a, b);
    return compareCaseInsensitive(first, second);
}
