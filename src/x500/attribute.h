// The two halves of an AVA as the name code reads them: types as keywords, and values as directory strings.
#pragma once

#include <zov/asn1/asncodeset.h>
#include <zov/asn1/asnconstructed.h>
#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnstrng.h>

#include <algorithm>
#include <optional>

namespace zov {

/// The keyword under which a type is printed; empty if it has none.
std::string_view attributeKeyword(const ZOVASNObjectID& type);

/// Sets `type` from a keyword, which spaces may precede, or from three or more decimal arcs, of which an empty one
/// is 0. Returns 0 or ASN_X500_OID_SYNTAX_ERROR.
int parseAttributeType(const ZOVASNCBuffer& text, unsigned char separator, ZOVASNObjectID& type, bool& isKeyword);

/// The content of a present primitive PrintableString, UTF8String or IA5String, in whose code sets every ASCII
/// character reads the same; nothing for any other value. Its characters are not looked at.
std::optional<Bytes> asciiStringContent(const ZOVASNAny& value);

/// The content of a directory string of visible ASCII characters, which reads the same in every code set. Nearly all
/// values are of this kind, and it spares them a conversion. Nothing for any other value. Inline, so that a comparison
/// of names pays one call for each value.
inline std::optional<Bytes> plainText(const ZOVASNAny& value) {
    const std::optional<Bytes> content = asciiStringContent(value);
    if (!content ||
        !std::all_of(content->begin(), content->end(), [](unsigned char c) { return isVisibleCharacter(c); }))
        return std::nullopt;
    return content;
}

/// False for a value that is absent, malformed or of another type.
bool readDirectoryString(const ZOVASNAny& value, ZOVASNDirectoryString& string);

}  // namespace zov
