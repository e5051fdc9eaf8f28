// The envelope of a PKCS #12 file: its version, its list of contents and its MAC (RFC 7292, 4, 5.1 and B).
#include "asn1/ber.h"
#include "crypto/iterationcount.h"
#include "pkcs12/zovasnpkcs12_internals.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/pkcs12derivation.h>
#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryexception.h>
#include <zov/crypto/zovkryutility.h>

#include <algorithm>
#include <sstream>

using namespace zov::pfx;

namespace {

constexpr char kSource[] = "zovasnpkcs12";

constexpr long kVersion = 3;
constexpr unsigned long kSaltLength = 16;

struct MacDigest {
    ZOVASNOID::Type type;
    unsigned int size;       // u
    unsigned int blockSize;  // v
    ZOVKRYDigestAlgorithm* (ZOVKRYAlgorithmFactory::*makeDigest)() const;
    ZOVKRYDigestAlgorithm* (ZOVKRYAlgorithmFactory::*makeHmac)(const ZOVASNCBuffer& key) const;
};

#define ZOV_MAC_DIGEST(name, size, blockSize)                                                                      \
    {                                                                                                              \
        ZOVASNOID::name##DigestAlgorithm, size, blockSize, &ZOVKRYAlgorithmFactory::make_##name##_DigestAlgorithm, \
            &ZOVKRYAlgorithmFactory::make_##name##_KeyedDigestAlgorithm                                            \
    }
// Stored files give SHA-3 the block size of the SHA-2 digest of the same length, and not its own rate.
constexpr MacDigest kMacDigests[] = {
    ZOV_MAC_DIGEST(MD5, 16, 64),       ZOV_MAC_DIGEST(SHA1, 20, 64),     ZOV_MAC_DIGEST(SHA224, 28, 64),
    ZOV_MAC_DIGEST(SHA256, 32, 64),    ZOV_MAC_DIGEST(SHA384, 48, 128),  ZOV_MAC_DIGEST(SHA512, 64, 128),
    ZOV_MAC_DIGEST(SHA3_224, 28, 64),  ZOV_MAC_DIGEST(SHA3_256, 32, 64), ZOV_MAC_DIGEST(SHA3_384, 48, 128),
    ZOV_MAC_DIGEST(SHA3_512, 64, 128),
};
#undef ZOV_MAC_DIGEST

ZOVString describeDigest(const ZOVASNMACData& macData) {
    std::ostringstream text;
    macData.mac.digestAlgorithm.algorithm.dump(text << "macAlg:");
    return ZOVString(text);
}

const MacDigest& macDigest(ZOVASNOID::Type type, const ZOVASNMACData& macData) {
    for (const MacDigest& digest : kMacDigests) {
        if (digest.type == type) return digest;
    }
    ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE, describeDigest(macData));
}

std::unique_ptr<ZOVKRYDigestAlgorithm> require(ZOVKRYDigestAlgorithm* made, const ZOVASNMACData& macData) {
    if (!made) ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, describeDigest(macData));
    return std::unique_ptr<ZOVKRYDigestAlgorithm>(made);
}

// The count is run before the password is known to be right. One below 1 is no error, and means a single round.
void checkMacIterations(long count) { zov::checkIterationCount(std::max(count, 0L), kSource); }

bool equalInConstantTime(zov::Bytes a, zov::Bytes b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

ZOVASNCBuffer octetsOf(const ZOVASNOctetString& string) {
    unsigned char* octets = nullptr;
    unsigned int length = 0;
    ZOV_CHECK_ASN(string.get_value(octets, length));
    return ZOVASNCBuffer(zov::Bytes(octets, length), string.get_security());
}

ZOVBuffer saltOrRandom(const ZOVBuffer* salt) {
    return salt ? *salt : ZOVKRYUtility::generateRandomData(kSaltLength, nullptr, nullptr);
}

// The list of contents is split by hand, since a ZOVASNContentInfo cannot hold a content of an unknown syntax.

zov::BerLength takeHeader(zov::Bytes& in) {
    zov::BerIdentifier id;
    zov::BerLength length;
    ZOV_CHECK_ASN(zov::readBerIdentifier(in, id));
    ZOV_CHECK_ASN(zov::readBerLength(in, length));
    if (length.value > in.size()) ZOV_THROW(ZOVASNException, ASN_NO_MORE_DATA);
    return length;
}

// Moves `in` past a SEQUENCE of either length form, and gives its content octets.
zov::Bytes takeSequence(zov::Bytes& in) {
    constexpr unsigned char kSequence = 0x30;
    if (!in.empty() && in[0] != kSequence) ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE);
    const zov::BerLength length = takeHeader(in);
    const zov::Bytes content = in;
    in = in.subspan(length.value);
    if (length.definite) return content.first(length.value);

    for (std::size_t open = 1; open > 0;) {
        const bool closes = ZOVASNCBuffer::check_EOC(ZOVASNCBuffer(in));
        const zov::BerLength inner = takeHeader(in);
        in = in.subspan(inner.value);
        if (closes) --open;
        if (!inner.definite) ++open;
    }
    return content.first(content.size() - in.size() - 2);
}

// Appends a ContentInfo of the given type, whose content `fill` sets.
template <class Fill>
void writeContent(ZOVASNBuffer& contents, zov::Arcs type, Fill fill) {
    ZOVASNContentInfo info;
    ZOV_CHECK_ASN(info.contentType.set_value(type));
    fill(info);
    ZOV_CHECK_ASN(info.write(contents));
}

}  // namespace

ZOVBuffer ZOVASNPFX::p12Convert2Unicode(const ZOVBuffer& password) {
    ZOVBuffer bmp = password.empty() ? ZOVBuffer() : ZOVKRYUtility::getVirtualPassword(password);
    bmp.setSensitiveData();
    return bmp;
}

ZOVFastBuffer ZOVASNPFX::p12Convert2Unicode_1_BYTE(const ZOVFastBuffer& bmp) {
    const zov::Bytes bytes = bmp.bytes();
    ZOVASNBuffer narrow(ASN_SECURE);
    if (bytes.size() < 2) narrow.append(bytes);
    for (std::size_t i = 1; i < bytes.size(); i += 2) narrow.append(bytes[i]);
    return ZOVBuffer(std::move(narrow));
}

int ZOVASNPFX::validateVersion() const {
    if (!version.is_present()) return ASN_VALUE_NOT_SET;
    long number = 0;
    ZOV_CHECK_ASN(version.get_value(number));
    return number == kVersion ? 0 : ASN_PKCS12_BAD_VERSION;
}

ZOVBuffer ZOVASNPFX::computeP12Key(const ZOVBuffer& password, unsigned char id, ZOVASNOID::Type macAlg,
                                   ZOVKRYDigestAlgorithm& digest) const {
    const ZOVASNCBuffer salt = octetsOf(macData.macSalt);
    const MacDigest& sizes = macDigest(macAlg, macData);
    long rounds = 0;
    ZOV_CHECK_ASN(macData.iterations.get_value(rounds));
    checkMacIterations(rounds);

    const zov::Pkcs12Derivation derivation{password.bytes(), salt.bytes(),
                                           static_cast<unsigned long>(std::max(rounds, 1L)), sizes.blockSize};
    return derivation.derive(digest, id, sizes.size);
}

int ZOVASNPFX::calculateMAC(ZOVBuffer& mac, const ZOVBuffer& password, ZOVASNOID::Type macAlg,
                            const ZOVASNCBuffer& data) const {
    const ZOVKRYAlgorithmFactory& factory = *ZOVKRYCompositeAlgorithmFactory::getDefaultImpl();
    const MacDigest& makers = macDigest(macAlg, macData);
    const auto digest = require((factory.*makers.makeDigest)(), macData);
    const ZOVBuffer key = computeP12Key(password, zov::Pkcs12Derivation::kMacKey, macAlg, *digest);
    mac = require((factory.*makers.makeHmac)(key.get()), macData)->digestData(data);
    return 0;
}

int ZOVASNPFX::validateMAC(const ZOVBuffer& password, ZOVASNOID::Type& macAlg) const {
    if (!macData.is_present()) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, "ZOVASNPFX::validateMAC we have no MAC");
        return ASN_PKCS12_BAD_PASSWORD;
    }
    macAlg = ZOVASNOID::oid2Type(macData.mac.digestAlgorithm.algorithm);
    ZOVBuffer mac;
    calculateMAC(mac, password, macAlg, octetsOf(authSafe.content.value.data));
    return equalInConstantTime(mac.bytes(), macData.mac.digest.bytes()) ? 0 : ASN_PKCS12_BAD_PASSWORD;
}

int ZOVASNPFX::decode(const ZOVBuffer& password, const ZOVASNCBuffer& data, ZOVASNOID::Type& encAlg, long& encIter,
                      ZOVASNOID::Type& macAlg, long& macIter) {
    encAlg = macAlg = ZOVASNOID::Unknown;
    clear();
    ZOVASNCBuffer in(data.bytes());
    ZOV_CHECK_ASN(read(in));
    ZOV_CHECK_ASN(validateVersion());
    if (authSafe.contentType.is_equal(ZOVASNOID::VALUE_PKCS7SignedDataID)) return ASN_INVALID_VALUE;
    if (!authSafe.contentType.is_equal(ZOVASNOID::VALUE_PKCS7DataID)) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    ZOV_CHECK_ASN(validateMAC(password, macAlg));
    ZOV_CHECK_ASN(macData.iterations.get_value(macIter));

    const auto decodeContent = [&](zov::Bytes element, zov::Bytes fields) {
        ZOVASNContentInfo info(ASN_SECURE);
        ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(fields), info.contentType);
        const bool plain = info.contentType.is_equal(ZOVASNOID::VALUE_PKCS7DataID);
        if (!plain && !info.contentType.is_equal(ZOVASNOID::VALUE_PKCS7EncryptedDataID)) {
            internals_->skipped.contents.append(ZOVBuffer(element, ASN_SECURE));
            return 0;
        }
        ZOVASNUtility::setDEREncoding(ZOVASNCBuffer(element, ASN_SECURE), info);
        if (!info.content.is_present()) return 0;
        if (plain) return decodeP12Data(&info);

        ZOVASNOID::Type algorithm = encAlg;
        long iterations = encIter;
        ZOVBuffer salt;
        ZOV_RETURN_IF_ERROR(decodeP12EncryptedData(password, &info, algorithm, iterations, salt));
        encAlg = algorithm;
        encIter = iterations;
        return 0;
    };

    // A later success must not hide a failure: the caller would write the file back without the unread items.
    int firstFailure = 0;
    zov::Bytes authenticated = authSafe.content.value.data.bytes();
    for (zov::Bytes contents = takeSequence(authenticated); !contents.empty();) {
        const zov::Bytes start = contents;
        const zov::Bytes fields = takeSequence(contents);
        const int status = decodeContent(start.first(start.size() - contents.size()), fields);
        if (firstFailure == 0) firstFailure = status;
    }
    return firstFailure;
}

int ZOVASNPFX::encode(const ZOVBuffer& password, ZOVBuffer& out, ZOVASNOID::Type encAlg, long encIter,
                      const ZOVBuffer* encSalt, ZOVASNOID::Type macAlg, long macIter, const ZOVBuffer* macSalt) {
    const Skipped& skipped = internals_->skipped;
    const bool hasPlain = encryptedPrivateKeys.size() + crls.size() > 0 || !skipped.plainBags.empty();
    const bool hasEncrypted = certificates.size() + privateKeys.size() > 0;
    if (!hasPlain && !hasEncrypted && skipped.encryptedBags.empty() && skipped.contents.empty()) return 0;
    checkMacIterations(macIter);

    ZOVASNBuffer contents(ASN_SECURE);
    if (hasPlain) {
        writeContent(contents, ZOVASNOID::VALUE_PKCS7DataID, [&](ZOVASNContentInfo& info) { encodeP12Data(&info); });
    }
    // Bags that the content of the certificates cannot protect as well keep one of their own. It comes first, as the
    // last one decides what decode() reports, and it has its own salt, as RC4 must not use a key twice.
    for (const EncryptedBags& group : skipped.encryptedBags) {
        if (hasEncrypted && Protection{encAlg, encIter}.isAsStrongAs(group.protection)) continue;
        writeContent(contents, ZOVASNOID::VALUE_PKCS7EncryptedDataID, [&](ZOVASNContentInfo& info) {
            encryptBags(password, group.bags.get(), group.protection, saltOrRandom(nullptr).get(), info);
        });
    }
    if (hasEncrypted) {
        writeContent(contents, ZOVASNOID::VALUE_PKCS7EncryptedDataID, [&](ZOVASNContentInfo& info) {
            encodeP12EncryptedData(password, &info, encAlg, encIter, saltOrRandom(encSalt).get());
        });
    }
    contents.append(skipped.contents.bytes());

    ZOVASNContent& content = authSafe.content.value;
    ZOV_CHECK_ASN(version.set_value(kVersion));
    ZOV_CHECK_ASN(authSafe.contentType.set_value(ZOVASNOID::VALUE_PKCS7DataID));
    ZOV_CHECK_ASN(content.data.set_value(sequenceOf(contents).bytes()));
    ZOV_CHECK_ASN(content.select(ZOVASNContent::DATA));

    ZOV_CHECK_ASN(macData.macSalt.set_value(saltOrRandom(macSalt).bytes()));
    ZOV_CHECK_ASN(macData.iterations.set_value(macIter));
    if (!ZOVASNOID::type2oid(macData.mac.digestAlgorithm.algorithm, macAlg))
        ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    ZOVBuffer mac;
    calculateMAC(mac, password, macAlg, octetsOf(content.data));
    ZOV_CHECK_ASN(macData.mac.digest.set_value(mac.bytes()));

    out = ZOVASNUtility::getDEREncoding(*this);
    return 0;
}
