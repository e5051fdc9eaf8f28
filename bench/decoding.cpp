// Each part of a certificate into the library's type for it.

#include "decoding.h"

#include "support/der.h"

#include <zov/crypto/zovkryalgorithm.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/x509/distributionpoint.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/policies.h>
#include <zov/x509/x509.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace bench {

namespace {

// Decodes the extension's content octets into a temporary Value, which is then dropped: the caller
// learns only whether the decoding succeeded, and read reports success as 0.
template <class Value>
bool readValue(const ZOVASNx509Extension& extension) {
    Value value;
    ZOVASNCBuffer in(extension.extnValue.bytes());
    return value.read(in) == 0;
}

// Each extension that the library has a type for; with `forValidation`, only those that path validation reads.
bool readKnownExtension(const ZOVASNx509Extension& extension, bool forValidation) {
    using Names = ZOVASNSequenceOf<ZOVASNGeneralName>;
    switch (ZOVASNOID::oid2Type(extension.extnID)) {
        // Not read by validation.
        case ZOVASNOID::PrivateKeyUsagePeriod:
            // With forValidation the || stops before readValue, so the value counts as good
            // without being looked at. A malformed CRLDistributionPoints therefore passes
            // decodeForValidation but fails decodeCompletely and decodeNormalised.
            return forValidation || readValue<ZOVASNXPrivateKeyUsagePeriod>(extension);
        case ZOVASNOID::IssuerAlternativeName: return forValidation || readValue<Names>(extension);
        case ZOVASNOID::CRLDistributionPoints:
            return forValidation || readValue<ZOVASNSequenceOf<ZOVASNDistributionPoint>>(extension);

        case ZOVASNOID::AuthorityKeyIdentifier: return readValue<ZOVASNXAuthorityKeyID>(extension);
        case ZOVASNOID::SubjectKeyIdentifier: return readValue<ZOVASNOctetString>(extension);
        case ZOVASNOID::KeyUsage: return readValue<ZOVASNXKeyUsage>(extension);
        case ZOVASNOID::SubjectAlternativeName: return readValue<Names>(extension);
        case ZOVASNOID::BasicConstraints: return readValue<ZOVASNXBasicConstraints>(extension);
        case ZOVASNOID::ExtendedKeyUsage: return readValue<ZOVASNSequenceOf<ZOVASNObjectID>>(extension);
        case ZOVASNOID::CertificatePolicies: return readValue<ZOVASNSequenceOf<ZOVASNPolicyInformation>>(extension);
        case ZOVASNOID::PolicyMappings: return readValue<ZOVASNSequenceOf<ZOVASNPolicyMapping>>(extension);
        case ZOVASNOID::NameConstraints: return readValue<ZOVASNXNameConstraints>(extension);
        case ZOVASNOID::PolicyConstraints: return readValue<ZOVASNXPolicyConstraints>(extension);
        case ZOVASNOID::AuthorityInfoAccess: return readValue<ZOVASNSequenceOf<ZOVASNAccessDescription>>(extension);
        case ZOVASNOID::inhibitAnyPolicy: return readValue<ZOVASNXinhibitAnyPolicy>(extension);
        // An extension of any other type is no failure, even if it is marked critical: the
        // critical flag is not consulted here.
        default: return true;
    }
}

// The key imported into a provider of the default kind, as a verification takes it: RSA's numbers made, EC's point
// checked to lie on its curve. False if the provider refuses it.
// The provider is a new one, whose cache of keys starts empty, so that the same certificate's key is imported on every
// run.
bool importKey(const ZOVASNSubjectPublicKeyInfo& info) {
    // Owned here and declared ahead of the try block, so that the provider outlives the algorithm
    // object made from it.
    const std::unique_ptr<ZOVKRYAlgorithmFactory> fresh(ZOVKRYUtility::getDefaultAlgorithmFactory()->duplicate());
    const ZOVKRYAlgorithmFactory& provider = *fresh;
    const ZOVKRYKey key = ZOVKRYKey::create(info);
    try {
        std::unique_ptr<ZOVKRYVerificationAlgorithm> imported;
        // The case follows the algorithm of the key itself, not the one that signed the
        // certificate. SHA-256 is only needed to name a verification algorithm: no signature is
        // checked, so a certificate signed with SHA-384 takes the same way.
        switch (ZOVASNOID::oid2Type(info.algorithm.algorithm)) {
            case ZOVASNOID::RSA: imported.reset(provider.make_SHA256WithRSA_VerificationAlgorithm(key)); break;
            case ZOVASNOID::EC_ecPublicKey:
                imported.reset(provider.make_ECDSAWithSHA256_VerificationAlgorithm(key));
                break;
            // A key of another type, Ed25519 for example, counts as not importable, which makes
            // decodeContents false for the whole certificate.
            default: return false;
        }
        // A null result counts as a refusal, just as an exception from the provider does.
        return imported != nullptr;
    } catch (const ZOVException&) {
        return false;
    }
}

}  // namespace

namespace {

// Stops at the first extension that does not decode; an empty list gives true.
bool readKnownExtensions(const ZOVASNx509Certificate& certificate, bool forValidation) {
    const ZOVASNx509Extensions& extensions = certificate.tbsCertificate.extensions.value;
    for (unsigned int i = 0; i < extensions.size(); ++i) {
        if (!readKnownExtension(*extensions[i], forValidation)) return false;
    }
    return true;
}

}  // namespace

// Expects a certificate that has already been read successfully. The key comes first, so when its
// import fails no extension is decoded; false as the second argument includes the extensions that
// validation does not read.
bool decodeContents(const ZOVASNx509Certificate& certificate) {
    return importKey(certificate.tbsCertificate.subjectPublicKeyInfo) && readKnownExtensions(certificate, false);
}

// Computes the matching hash of both names. The results are not needed here, and DoNotOptimize
// keeps the compiler from dropping the work that is to be measured.
void prepareNames(const ZOVASNx509Certificate& certificate) {
    benchmark::DoNotOptimize(certificate.tbsCertificate.subject.matching_hash());
    benchmark::DoNotOptimize(certificate.tbsCertificate.issuer.matching_hash());
}

// Leaves the key encoded, unlike the two functions below, and skips the values of the three
// extension types that validation does not read.
bool decodeForValidation(const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNCBuffer in(zov::asBytes(der));
    if (certificate.read(in) != 0) return false;
    prepareNames(certificate);
    return readKnownExtensions(certificate, true);
}

// Does not compute the hashes of the names, so its distance from decodeNormalised is the cost of
// prepareNames.
bool decodeCompletely(const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNCBuffer in(zov::asBytes(der));
    return certificate.read(in) == 0 && decodeContents(certificate);
}

bool decodeNormalised(const std::string& der) {
    ZOVASNx509Certificate certificate;
    ZOVASNCBuffer in(zov::asBytes(der));
    // A certificate that was not read in full goes no further: neither its names nor its contents
    // are used.
    if (certificate.read(in) != 0) return false;
    prepareNames(certificate);
    return decodeContents(certificate);
}

}  // namespace bench
