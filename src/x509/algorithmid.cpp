// Algorithm identifiers and public key infos, with their dumps.

#include <zov/x509/algorithmid.h>

#include "x509/x509support.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

#include <algorithm>

namespace {

using zov::printIntegerHex;

constexpr char kSource[] = "x509";

bool takesCurveParameters(const ZOVASNObjectID& algorithm) {
    static constexpr zov::Arcs kAlgorithms[] = {ZOVASNOID::VALUE_EC_ecdsa,
                                                ZOVASNOID::VALUE_EC_ecPublicKey,
                                                ZOVASNOID::VALUE_EC_ecdsa_with_SHA1,
                                                ZOVASNOID::VALUE_EC_ecdsa_with_SHA256,
                                                ZOVASNOID::VALUE_EC_ecdsa_with_SHA384,
                                                ZOVASNOID::VALUE_EC_ecdsa_with_SHA512};
    return std::any_of(std::begin(kAlgorithms), std::end(kAlgorithms),
                       [&](zov::Arcs arcs) { return algorithm.is_equal(arcs); });
}

/// Identifiers nest through PSS and MGF1 parameters, as deeply as their sender likes. Real ones need three levels.
constexpr int kMaxNesting = 8;

void dumpIdentifier(std::ostream& out, const ZOVASNAlgorithmID& id, int depth);

/// Throws, before it has written anything, when the parameters are not what the algorithm takes.
void dumpParameters(std::ostream& out, const ZOVASNAlgorithmID& id, int depth) {
    if (depth >= kMaxNesting) ZOV_THROW(ZOVASNException, ASN_VALUE_OVERFLOW);
    if (id.algorithm.is_equal(ZOVASNOID::VALUE_RSASSAPSSSignature)) {
        ZOVASNRSASSAPssParms pss;
        ZOVASNUtility::asncpy(pss, id.parameters);
        dumpIdentifier(out << "{hashAlgorithm: ", pss.hashAlgorithm.value, depth + 1);
        dumpIdentifier(out << ", maskGenAlgorithm: ", pss.maskGenAlgorithm.value, depth + 1);
        printIntegerHex(out << ", saltLength: ", pss.saltLength.value);
        printIntegerHex(out << ", trailerField: ", pss.trailerField.value) << '}';
    } else if (id.algorithm.is_equal(ZOVASNOID::VALUE_MGF1)) {
        ZOVASNAlgorithmID hash;
        ZOVASNUtility::asncpy(hash, id.parameters);
        dumpIdentifier(out, hash, depth + 1);
    } else if (takesCurveParameters(id.algorithm)) {
        ZOVASNECParameters curve;
        ZOVASNUtility::asncpy(curve, id.parameters);
        curve.namedCurve.dump(out << "namedCurve: ") << std::endl;
    } else if (id.algorithm.is_equal(ZOVASNOID::VALUE_DSA_NEW)) {
        ZOVASNDssParms domain;
        ZOVASNUtility::asncpy(domain, id.parameters);
        printIntegerHex(out << "p: ", domain.p);
        printIntegerHex(out << " q: ", domain.q);
        printIntegerHex(out << " g: ", domain.g);
    } else {
        id.parameters.dump(out << "ZOVASNAny: ");
    }
}

void dumpIdentifier(std::ostream& out, const ZOVASNAlgorithmID& id, int depth) {
    id.algorithm.dump(out);
    if (!id.parameters.is_present() || ZOVASNObject::compare(id.parameters, ZOVASNNull()) == 0) return;
    out << ", Parameters: ";
    try {
        dumpParameters(out, id, depth);
    } catch (...) {
        id.parameters.dump(out << "(could not decode) ZOVASNAny: ");
    }
}

/// Throws, before it has written anything, when the key is not what its algorithm says.
void dumpKey(std::ostream& out, const ZOVASNSubjectPublicKeyInfo& info) {
    if (zov::namesRSAKey(info.algorithm)) {
        ZOVASNRSAPublicKey key;
        zov::decodeRSAPublicKey(info, key);
        printIntegerHex(out << "key: modulus: ", key.modulus);
        printIntegerHex(out << " publicExponent: ", key.publicExponent);
    } else if (info.algorithm.algorithm.is_equal(ZOVASNOID::VALUE_DiffieHellman)) {
        // The bits are the number itself, not its DER.
        ZOVASNCBuffer bits;
        ZOVASNInteger value;
        ZOV_CHECK_ASN(info.subjectPublicKey.get_value(bits));
        ZOV_CHECK_ASN(value.set_value(bits));
        printIntegerHex(out << "key: x: ", value);
    } else {
        info.subjectPublicKey.dump(out << " key: ");
    }
}

}  // namespace

ZOVASNAlgorithmID::ZOVASNAlgorithmID(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, algorithm, optional(parameters));
}
ZOVASNAlgorithmID::~ZOVASNAlgorithmID() = default;

std::ostream& ZOVASNAlgorithmID::dump(std::ostream& out) const {
    dumpIdentifier(out, *this, 0);
    return out;
}

// An identifier has no setter of its value: the DEFAULT is a copy, which keeps the security of the one that it copies.
int ZOVASNAlgorithmID::set_default_value(const ZOVASNAlgorithmID& value) {
    return install_default_as<ZOVASNAlgorithmID>(value.get_security(),
                                                 [&](ZOVASNAlgorithmID& copy) { ZOVASNUtility::asncpy(copy, value); });
}

int ZOVASNAlgorithmID::get_value(ZOVASNAlgorithmID& copy) const {
    // Without a value there are no content octets, which the decoding reports.
    ZOVASNBuffer content;
    get_encoding(content);
    ZOVASNCBuffer in = content;
    copy.set_indefinite_length(false);
    return copy.decode_value(in, in.data_len);
}

ZOVASNSubjectPublicKeyInfo::ZOVASNSubjectPublicKeyInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, algorithm, subjectPublicKey);
}
ZOVASNSubjectPublicKeyInfo::~ZOVASNSubjectPublicKeyInfo() = default;
ZOV_ASN_DEFINE_IDENTITY(ZOVASNSubjectPublicKeyInfo)

// A key in a certificate is taken from the octets of its signed part (zov::derAsRead), and any other is encoded when a
// key is made from it, so a read keeps nothing beside the tree. A signed part is told where its key was read from, so
// that it need not look for it among its octets.
int ZOVASNSubjectPublicKeyInfo::read(ZOVASNCBuffer& in) {
    const zov::Bytes unread = in.bytes();
    const int status = ZOVASNSequence::read(in);
    ZOVASNObject* const parent = get_parent();
    if (status == 0 && parent && ZOVASNTBSCertificate::isSameClass(*parent)) {
        noteKeyRead(*static_cast<ZOVASNTBSCertificate*>(parent), consumedFrom(unread, in));
    }
    return status;
}

std::ostream& ZOVASNSubjectPublicKeyInfo::dump(std::ostream& out) const {
    algorithm.dump(out << "algorithm: ");
    try {
        dumpKey(out, *this);
    } catch (...) {
        subjectPublicKey.dump(out << " could not decode key: ");
    }
    return out;
}

ZOVASNRSASSAPssParms::ZOVASNRSASSAPssParms(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // The DEFAULTs of RFC 4055, 3.1, each also the value until another is read or set: SHA-1, here with absent rather
    // than NULL parameters, and MGF1 over it.
    ZOVASNAlgorithmID& hash = hashAlgorithm.value;
    ZOVASNAlgorithmID& mask = maskGenAlgorithm.value;
    ZOV_CHECK_ASN(hash.algorithm.set_value(ZOVASNOID::VALUE_SHA1DigestAlgorithm));
    ZOV_CHECK_ASN(mask.algorithm.set_value(ZOVASNOID::VALUE_MGF1));
    ZOVASNUtility::asncpy(mask.parameters, hash);
    // Only now: a value that equals its DEFAULT writes nothing.
    hash.set_default_value(hash);
    mask.set_default_value(mask);
    saltLength.value.set_default_value(20);
    trailerField.value.set_default_value(1);
    register_members(*this, hashAlgorithm, maskGenAlgorithm, saltLength, trailerField);
}
ZOVASNRSASSAPssParms::~ZOVASNRSASSAPssParms() = default;
