// A schema that uses every ASN.1 type, and what must hold whatever bytes it is given.
#pragma once

#include "support/support.h"

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asnstrng.h>
#include <zov/asn1/asntemplates.h>
#include <zov/asn1/asntime.h>

#include <sstream>

namespace zovtest {

// Describes a schema that covers the ASN.1 types and checks what must hold when arbitrary bytes
// are read into it. The choice of leaves sits in a sequence together with a set, a tagged list and
// an open element, so tags, defaults and optional parts all come into play. faultInReading decodes
// the input into a fresh object and into one already filled from the sample, then compares status,
// view and encoding. It returns at the first fault, and each later step relies on the earlier ones
// having passed.
struct EveryLeaf : ZOVASNChoice {
    explicit EveryLeaf(ZOVASNSecurityType security = ASN_NORMAL) : ZOVASNChoice(security) {
        register_children(boolean, integer, bits, octets, null, oid, enumerated, utcTime, generalizedTime, visible,
                          directory, flags, ia5, printable, teletex, bmp, universal, utf8);
    }

    ZOVASNBoolean boolean;
    ZOVASNInteger integer;
    ZOVASNBitString bits;
    ZOVASNOctetString octets;
    ZOVASNNull null;
    ZOVASNObjectID oid;
    ZOVASNEnumerated enumerated;
    ZOVASNUTCTime utcTime;
    ZOVASNGeneralizedTime generalizedTime;
    ZOVASNVisibleString visible;
    ZOVASNDirectoryString directory;
    ZOVASNExplicit<ZOVASNNamedBits, 2, 0> flags;
    ZOVASNImplicit<ZOVASNIA5String, 2, 1> ia5;
    // A directory string is itself a choice among these string types, so from here on they need
    // tags of their own to be told apart from it.
    ZOVASNImplicit<ZOVASNPrintableString, 2, 2> printable;
    ZOVASNImplicit<ZOVASNTeletexString, 2, 3> teletex;
    ZOVASNImplicit<ZOVASNBMPString, 2, 4> bmp;
    ZOVASNImplicit<ZOVASNUniversalString, 2, 5> universal;
    // A tag above 30 takes the long form: 1000 is 7 * 128 + 104, which gives the bytes 87 68 seen
    // after bf in the sample.
    ZOVASNImplicit<ZOVASNUTF8String, 2, 1000> utf8;
};

struct EveryType : ZOVASNSequence {
    struct Members : ZOVASNSet {
        Members() { register_children(number, with_default(critical, false), optional(list)); }

        ZOVASNInteger number;
        ZOVASNBoolean critical;
        ZOVASNSequenceOf<ZOVASNOctetString> list;
    };

    EveryType() {
        // DER leaves out a value equal to its default, so the sample uses version 2 to have it
        // written.
        version.value.set_default_value(0);
        register_children(version, leaves, nothing, optional(members), optional(open), optional(last));
    }

    ZOVASNExplicit<ZOVASNInteger, 2, 0> version;
    ZOVASNSequenceOf<EveryLeaf> leaves;
    ZOVASNNothing nothing;
    Members members;
    ZOVASNImplicit<ZOVASNSetOf<ZOVASNAny>, 2, 1> open;
    // It accepts an element with any tag, so it has to come last, after the optional members have
    // had their chance.
    ZOVASNAny last;
};

/// BER that fills every component and alternative, with indefinite and segmented forms among them.
inline std::string everyTypeSample() {
    // The SET holds its list, boolean and integer in the reverse of their registered order, which
    // BER allows. The segmented bit string joins 8 bits of aa with 4 of f0, 12 in all.
    return fromHex(
        "3080 a003020102"
        "3080 0101ff 0202ff7f 2308030200aa030204f0 248004014124030401420000 0500 0603550403 0a0101"
        "     170d3939313233313233353935395a 181132303233303631353132333034352e355a 1a0161 0c02c3a9 1e0200e9"
        "     a00403020780 810161 820161 8302c265 840200e9 850400010000 bf876803040161 0000"
        "310d 3005040341424301 01ff 020107"
        "a180 040142 3003020101 0000"
        "9f810001ff 0000");
}

/// Reads `input` into a fresh object and into a used one. Gives what went wrong, or null.
inline const char* faultInReading(std::string_view input) {
    const auto encode = [](const ZOVASNObject& object) {
        ZOVASNBuffer out;
        const int status = object.write(out);
        return std::pair(status, bytesOf(out));
    };
    const auto decode = [](ZOVASNObject& object, std::string_view bytes) {
        ZOVASNCBuffer view = viewOf(bytes);
        return object.read(view);
    };

    EveryType fresh;
    const ZOVASNCBuffer start = viewOf(input);
    ZOVASNCBuffer view = start;
    const int status = fresh.read(view);
    // Reading may move the start of the view but not its end.
    if (view.data + view.data_len != start.data + start.data_len) return "the view's end moved";
    // A failed read must leave the view where it was, and a successful one must take something, so
    // empty input has to fail.
    if ((status != 0) != (view.data == start.data)) return "the view does not fit the status";
    if ((status == 0) != fresh.is_present()) return "presence does not fit the status";

    static const std::string sample = everyTypeSample();
    EveryType used;
    // The used object is filled and written first, so that any value surviving into the next
    // decode would show.
    if (decode(used, sample) != 0 || encode(used).first != 0) return "the sample is refused";
    const auto der = encode(fresh);
    // The pair holds status and bytes, so both objects must also agree on how writing fails, even
    // after a refused input.
    if (decode(used, input) != status || encode(used) != der) return "an earlier decode shows through";

    std::ostringstream dump;
    fresh.dump(dump);
    if (status != 0) return nullptr;
    if (!used.is_valid(true) || encode(used) != der) return "a deep recheck changes the encoding";
    // The results of these conversions are ignored, since arbitrary text may not convert. They
    // also run on alternatives that were not chosen; what counts is that they cope.
    for (EveryLeaf& leaf : used.leaves) {
        ZOVASNBuffer text;
        leaf.directory.get_value_UTF8(text);
        leaf.teletex.value.get_value_BMP(text);
        leaf.universal.value.get_value_T61(text);
        leaf.normalize();
    }

    // Some values can be read but not written, such as an identifier of two arcs.
    if (der.first != 0) return nullptr;
    // What was written must read back and give the same bytes again.
    if (decode(used, der.second) != 0 || encode(used) != der) return "its own encoding does not come back";
    return nullptr;
}

}  // namespace zovtest
