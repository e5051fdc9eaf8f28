// Reads PEM blocks and S/MIME messages. A stream and a buffer must give the same first block.
// Seeds: x509/*.pem
// Seeds: asymmetric/Traditional_OpenSSL_Serialization/*.pem
// Seeds: x509/PKITS_data/smime/SignedValidSig*.eml

#include <zov/runtime/zovutility.h>

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const ZOVBuffer text(data, size);
    ZOVASNBuffer part;
    ZOVUtility::parseSMIME(part, text);

    ZOVBuffer body;
    ZOVBuffer streamed;
    _base64_msg_type kind = ZOV_PEM_NONE;
    ZOVUtility::PemHeaders headers;
    std::istringstream in(std::string(zov::asText(text.bytes())));
    const int status = ZOVUtility::Base64DearmorPemToBuf(body, kind, text, &headers);
    const int streamStatus = ZOVUtility::Base64DearmorPemToBuf(streamed, kind, in);
    if (size > 0 && (status != streamStatus || body.compare(streamed) != 0)) std::abort();
    while (!in.eof()) ZOVUtility::Base64DearmorPemToBuf(streamed, kind, in);
    return 0;
}
