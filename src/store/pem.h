// Reading PEM blocks (RFC 7468) from text in memory, for callers that need more than Base64DearmorPemToBuf gives.
#pragma once

#include <zov/runtime/zovutility.h>

#include <string_view>

namespace zov {

struct PemBlock {
    _base64_msg_type kind = ZOV_PEM_NONE;
    /// The label of its BEGIN line, for a kind that has labels of its own; empty for ZOV_PEM_OTHER and a MIME part. The
    /// text is static.
    std::string_view label;
    ZOVUtility::PemHeaders headers;
    /// Sensitive, unless the kind is one that never holds a secret.
    ZOVBuffer body;
    /// The block as it stands in the input, from its first line to the end of its last.
    std::string_view text;
    /// It is the PKCS#7 part of a MIME message, which has no END line.
    bool mime = false;
};

/// Reads the next block and moves `input` past it. An empty input gives PEM_NO_BLOCK. A MIME part that runs straight
/// into a BEGIN line counts as a block too, where Base64DearmorPemToBuf skips it.
ZOVUtility::PemStatus readPemBlock(std::string_view& input, PemBlock& block);

/// Whether text from between blocks holds what is left of one, as when its BEGIN line was glued to the line before.
bool holdsDamagedBlock(std::string_view text);

/// Appends the block that ZOVUtility::pemdump writes, in lines of 64 characters. The buffer becomes secure if `der` is.
void appendPem(ZOVASNBuffer& out, const ZOVASNCBuffer& der, std::string_view label);
/// The length of what appendPem appends for `derLength` bytes under a label of `labelLength` characters.
constexpr size_t pemLength(size_t derLength, size_t labelLength) {
    const size_t base64 = (derLength + 2) / 3 * 4;
    return 2 * labelLength + 32 + base64 + (base64 + 63) / 64;
}

}  // namespace zov
