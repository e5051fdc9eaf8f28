// What the tests of the one-shot operations share.
#pragma once

#include "support/der.h"
#include "support/expect.h"
#include "support/trace.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/x509/algorithmid.h>

#include <map>
#include <utility>

namespace zovtest {

// The three makers below take the algorithm on the caller's word and do not compare it with the
// bytes. A mismatched key, as a test of failures may want, can be built this way.
inline ZOVKRYKey secretKey(ZOVKRYKey::Algorithm algorithm, std::string_view bytes) {
    return {ZOVKRYKey::TYPE_SECRET, algorithm, ZOVKRYKey::FORMAT_CLEAR_BUFFER, viewOf(bytes)};
}
inline ZOVKRYKey publicKey(ZOVKRYKey::Algorithm algorithm, std::string_view der) {
    return {ZOVKRYKey::TYPE_PUBLIC, algorithm, ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER, viewOf(der)};
}
inline ZOVKRYKey privateKey(ZOVKRYKey::Algorithm algorithm, std::string_view der) {
    return {ZOVKRYKey::TYPE_PRIVATE, algorithm, ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER, viewOf(der)};
}
inline std::string blobOf(const ZOVKRYKey& key) { return bytesOf(key.getKeyBlob()); }

/// Writes the halves to <name>.key and <name>.pub, as DER.
inline void writePair(const TempDir& folder, const std::string& name, const ZOVKRYKeyPair& pair) {
    // The blobs are written as they stand, so they are DER only if the keys are held in a DER
    // format.
    folder.write(name + ".key", blobOf(pair.getPrivateKey()));
    folder.write(name + ".pub", blobOf(pair.getPublicKey()));
}

/// A SubjectPublicKeyInfo; `algorithm` is the content of its AlgorithmIdentifier.
inline std::string publicKeyInfo(const std::string& algorithm, const std::string& key) {
    // The zero octet states that the BIT STRING has no unused bits, so `key` has to be whole
    // octets.
    return tlv(0x30, tlv(0x30, algorithm) + tlv(0x03, '\0' + key));
}

/// The INTEGER of an unsigned big-endian number.
inline std::string unsignedInteger(std::string magnitude) {
    // For a number of zeros only, the search returns npos and the erase empties the string. It
    // then gets one zero octet, giving 020100. A set top bit would read as negative and also gets
    // one: 0080 is cut to 80 and becomes 02020080. Testing for empty first keeps magnitude[0] in
    // range.
    magnitude.erase(0, magnitude.find_first_not_of('\0'));
    return tlv(0x02, magnitude.empty() || (magnitude[0] & 0x80) ? '\0' + magnitude : magnitude);
}

inline std::string withBitFlipped(std::string bytes, size_t index) {
    // An index past the end throws through at(). The caller's string stays as it was, since the
    // bytes come by value.
    bytes.at(index) ^= 1;
    return bytes;
}

/// The entries (">name") and exits ("<name") since the last time, of the operations whose names contain `word`.
inline std::vector<std::string> takeCalls(TraceCapture& trace, std::string_view word) {
    std::vector<std::string> calls;
    // The exchange empties the whole trace, so records that do not contain `word` are lost as
    // well. To look for two words in the same stretch, call once with what they share.
    for (const TraceRecord& record : std::exchange(trace.records, {})) {
        if (record.text.find(word) == std::string::npos) continue;
        if (record.event == ZOVTrace::ENTRY) calls.push_back(">" + record.text);
        if (record.event == ZOVTrace::EXIT) calls.push_back("<" + record.text);
    }
    return calls;
}

// The values are the contents of the OBJECT IDENTIFIERs in hex, without tag and length, which the
// user has to add.
inline const std::map<std::string, std::string> kHashIdentifiers = {{"SHA1", "2B0E03021A"},
                                                                    {"SHA224", "608648016503040204"},
                                                                    {"SHA256", "608648016503040201"},
                                                                    {"SHA384", "608648016503040202"},
                                                                    {"SHA512", "608648016503040203"},
                                                                    {"SHA3_224", "608648016503040207"},
                                                                    {"SHA3_256", "608648016503040208"},
                                                                    {"SHA3_384", "608648016503040209"},
                                                                    {"SHA3_512", "60864801650304020A"}};

/// RSASSA-PSS-params, held as an AlgorithmIdentifier holds them.
struct PssParameters : ZOVASNAny {
    // `saltLength` is the content of an INTEGER and not a decimal text: a salt of 32 octets is
    // "\x20". A hash name that is not in the table throws from at().
    PssParameters(const std::string& hash, const std::string& maskHash, const std::string& saltLength) {
        const auto identifier = [](const std::string& name) {
            return tlv(0x30, tlv(0x06, fromHex(kHashIdentifiers.at(name))) + fromHex("0500"));
        };
        // The mask generation function is MGF1, whose parameter is itself a hash identifier, so
        // the two hashes can differ.
        const std::string mask = tlv(0x30, fromHex("0609 2A864886F70D010108") + identifier(maskHash));
        // All three fields are written out, even where they equal the defaults. An EXPECT is used
        // because a fatal assertion cannot stand in a constructor; after a failure the object
        // still exists.
        EXPECT_EQ(readInto(*this,
                           tlv(0x30, tlv(0xA0, identifier(hash)) + tlv(0xA1, mask) + tlv(0xA2, tlv(0x02, saltLength)))),
                  0);
    }
};

}  // namespace zovtest
