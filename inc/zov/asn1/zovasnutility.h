// Helpers between ASN.1 objects and bytes, which throw where the objects return a status.
#pragma once

#include <zov/asn1/asnbase.h>
#include <zov/runtime/zovbuffer.h>

class ZOVASNAlgorithmID;
class ZOVASNAttributes;
class ZOVASNBMPString;
class ZOVASNBitString;
class ZOVASNCertificateList;
class ZOVASNCertificationRequest;
class ZOVASNCertificationRequestInfo;
class ZOVASNECDSASignature;
class ZOVASNInteger;
class ZOVASNIssuerAndSerialNumber;
class ZOVASNLabelString;
class ZOVASNMerinTime;
class ZOVASNObjectID;
class ZOVASNOctetString;
class ZOVASNPrintableString;
class ZOVASNRevokedCertificates;
class ZOVASNSubjectPublicKeyInfo;
class ZOVASNTBSCertList;
class ZOVASNUTF8String;
class ZOVASNValidity;
class ZOVASNVersion;
class ZOVASNVisibleString;
class ZOVASNx500Name;
class ZOVASNx509Certificate;
class ZOVASNx509Extension;
class ZOVASNx509Extensions;
class ZOVKRYAlgorithmFactory;
class ZOVKRYKey;
enum ZOVASNStrRepType : int;
enum ZOVASNx509VersionType : int;
struct veb_cert_data_elem_t;
template <class T>
class ZOVVector;

namespace zov {

// Two structures of PKCS#11 for callers who have no pkcs11.h. They are in this namespace for the sake of those who do.
struct CK_MECHANISM {
    unsigned long mechanism;
    void* pParameter;
    unsigned long ulParameterLen;
};
struct CK_RSA_PKCS_PSS_PARAMS {
    unsigned long hashAlg;
    unsigned long mgf;
    unsigned long sLen;
};

}  // namespace zov

/// Static operations only. An engine status is thrown as a ZOVASNException with an empty message.
class ZOV_API ZOVASNUtility {
public:
    /// Empty for an object that DER leaves out; sensitive if the object or any part of it is secure.
    static ZOVBuffer getDEREncoding(const ZOVASNObject& object);
    /// Decodes the first element and ignores what follows. An OPTIONAL or DEFAULT object that the element is not
    /// meant for ends up absent, without an error.
    static void setDEREncoding(const ZOVASNCBuffer& der, ZOVASNObject& object);
    /// Copies by encoding and decoding, so the target may be of any type that accepts the element. Gives the target.
    static ZOVASNObject& asncpy(ZOVASNObject& target, const ZOVASNObject& source);
    /// Create or overwrite a file, in place. A failure to open, write or close it throws ZOVException with
    /// ZOV_ERR_INVALID_RETURN_VALUE; an object that cannot be encoded leaves the file untouched.
    static void writeDEREncodingToFile(const ZOVString& fileName, const ZOVASNCBuffer& data);
    static void writeDEREncodingToFile(const ZOVString& fileName, const ZOVASNObject& object);

    // Single values

    /// The content octets of the INTEGER, of which there must be at least one.
    static void setASNInteger(ZOVASNInteger& target, const ZOVBuffer& octets);
    static void setASNOctetString(ZOVASNOctetString& target, const ZOVBuffer& octets);
    /// Whole bytes, with no bit unused.
    static void setASNBitString(ZOVASNBitString& target, const ZOVBuffer& octets);
    /// The count of unused bits is lost.
    static void convertBitString2OctetString(const ZOVASNBitString& source, ZOVASNOctetString& target);
    static void convertOctetString2BitString(const ZOVASNOctetString& source, ZOVASNBitString& target);
    /// From r and s as unsigned numbers of equal width, one after the other.
    static void setASNECDSASignature(ZOVASNECDSASignature& target, const ZOVBuffer& raw);
    /// Takes the bytes as UTF-8 without checking them.
    static void setUTF8String(ZOVASNUTF8String& target, const ZOVBuffer& utf8);
    /// Takes the text as ASCII, else as UTF-8 if it is well-formed, else as Latin-1.
    static void setUTF8String(ZOVASNUTF8String& target, const char* text);
    /// Takes the text as Latin-1, and returns the status instead of throwing it.
    static int friendlyName(ZOVASNBMPString& target, const ZOVString& text);
    /// The text up to its first NUL.
    static ZOVString getAsString(const ZOVASNPrintableString& text);
    static ZOVString getAsString(const ZOVASNVisibleString& text);
    static ZOVString getAsString(const ZOVASNLabelString& label);
    static void getIssuerAndSerialNumber(const ZOVASNx500Name& issuer, const ZOVASNInteger& serial,
                                         ZOVASNIssuerAndSerialNumber& result);
    /// The bytes of the key's BIT STRING; empty if there is no key.
    static ZOVBuffer getPkFromSpki(const ZOVASNSubjectPublicKeyInfo& info);

    // Algorithms by name. The digests are "SHA1", "SHA224", "SHA256", "SHA384", "SHA512" and "SHA3-224" to "SHA3-512",
    // in just that spelling; any other gives ASN_INVALID_VALUE.

    /// Takes a signature's name in any case, such as "rsawithsha256", "ecdsawithsha3_384" or "rsassapss", or with an
    /// empty name the default for `key`. Beware that "rsa", "dsa" and the defaults for such keys mean SHA-1. The
    /// parameters are always NULL. Returns 0, or 1 with `id` unchanged if there is no such name or default.
    static int setAlgId(ZOVASNAlgorithmID& id, const ZOVString& name, const ZOVKRYKey* key);
    /// Sets the digest's identifier, and not the parameters.
    static void alg2algId(ZOVASNAlgorithmID& id, const ZOVString& digest);
    /// RSASSA-PSS-params (RFC 4055, 3.1) in any object that takes them, such as an identifier's parameters.
    static void encodePSSParams(ZOVASNObject& parameters, const ZOVString& hash, const ZOVString& mgfHash,
                                const unsigned int& saltLength);
    /// Absent or NULL parameters are the DEFAULTs. An unknown mask function or trailer is only traced.
    static void decodePSSParams(const ZOVASNObject& parameters, ZOVString& hash, ZOVString& mgfHash,
                                unsigned int& saltLength);
    /// The same as a CK_MECHANISM and a CK_RSA_PKCS_PSS_PARAMS, those above or those of the caller's pkcs11.h; these
    /// two throw a plain ZOVException. `mechanism` is left pointing at `parameters`.
    template <class Mechanism, class Parameters>
    static void encodePSSParams(Mechanism& mechanism, Parameters& parameters, const ZOVString& hash,
                                const ZOVString& mgfHash, const unsigned int& saltLength) {
        encodePSSDigests(hash, mgfHash, mechanism.mechanism, parameters.hashAlg, parameters.mgf);
        parameters.sLen = saltLength;
        mechanism.pParameter = &parameters;
        mechanism.ulParameterLen = sizeof parameters;
    }
    /// Refuses SHA-3.
    template <class Mechanism, class Parameters>
    static void decodePSSParams(const Mechanism& mechanism, const Parameters& parameters, ZOVString& hash,
                                ZOVString& mgfHash, unsigned int& saltLength) {
        decodePSSDigests(mechanism.mechanism, parameters.hashAlg, parameters.mgf, hash, mgfHash);
        saltLength = static_cast<unsigned int>(parameters.sLen);
    }

    // Names as RFC 2253 text. With `storedOrder` false the last RDN comes first, as the RFC has it.

    static ZOVString getRFC2253String(const ZOVASNx500Name& name, bool storedOrder,
                                      const ZOVASNStrRepType& representation);
    /// Leaves the RFC's separators set on the name. ZOV_VISIBLE_STRING is refused with ZOV_ERR_INVALID_ARGUMENT.
    static void setRFC2253Name(ZOVASNx500Name& name, const ZOVASNCBuffer& text, const ZOVASNStrRepType& representation,
                               bool storedOrder);
    /// Every byte outside ASCII becomes "?".
    static void setRFC2253CName(ZOVASNx500Name& name, const ZOVString& text, bool storedOrder);
    /// The values of all attributes that begin with `keyword` ("CN=", in any case), joined by ", ". Escapes and quotes
    /// stay as they are in the text, and an unterminated quote ends the scan.
    static ZOVString parseRFC2253String(const ZOVString& text, const ZOVString& keyword);

    // The parts of a new certificate

    /// Makes an "rsa" (also the empty name), "dsa", "ecdsa" or "dh" pair. `parameters`, if given, is the DER of the
    /// domain parameters and stands in for the size; RSA ignores it. Size 0 means 512 for ECDSA, which is P-521, and
    /// otherwise **1024 bits, which is weak**. Gives 0, or with both keys untouched 1 for a size that the algorithm
    /// refuses and 2 for an unknown name.
    static int makeKeyPair(ZOVKRYKey& privateKey, ZOVKRYKey& publicKey, const ZOVString& algorithm, unsigned int bits,
                           const ZOVASNCBuffer* parameters, const ZOVKRYAlgorithmFactory* factory);
    /// From two's complement in hexadecimal, so "80" is negative. Empty text gives 8 random bytes, always positive.
    static void makeSerialNumber(ZOVASNInteger& serial, const ZOVString& hex);
    /// From one day ago until `days` from now; 0 means 365. An end after the year 9999 throws and changes nothing.
    static void makeCertificateValidity(ZOVASNValidity& validity, unsigned int days);
    /// 0, ZOVVAL_ERR_CERT_NOT_YET_VALID or ZOVVAL_ERR_CERT_EXPIRED, with a second's tolerance. A period that ends
    /// before it starts, or a time that cannot be read, gives ZOVVAL_ERR_BAD_VALIDITY_RANGE.
    static int validateValidityTimeFrame(const ZOVASNx509Certificate& certificate, const ZOVASNMerinTime& time);

    // Extensions. The list inside a certificate, a CRL or a request is the `value` of its tagged field.

    /// A null extension throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
    static void setExtension(ZOVASNx509Extension* extension, const ZOVASNObject& value, const unsigned int* arcs,
                             int arcCount, bool critical);
    /// The first extension with this identifier, which stays the list's, or null.
    static ZOVASNx509Extension* getExtension(ZOVASNx509Extensions& extensions, const ZOVASNObjectID& id);
    static const ZOVASNx509Extension* getExtension(const ZOVASNx509Extensions& extensions, const ZOVASNObjectID& id);
    /// The subject key identifier. If there is none, throws ZOVException with ZOV_ERR_INVALID_DATA.
    static void getSkid(ZOVASNOctetString& keyId, const ZOVASNx509Extensions& extensions);
    /// Adds a non-critical subject key identifier. One that is there already is kept unless `replace` is set.
    static void setSkid(ZOVASNx509Extensions& extensions, const ZOVASNOctetString& keyId, bool replace);
    /// Adds a non-critical authority key identifier. One that is there already keeps its issuer and serial number.
    static void setAkid(ZOVASNx509Extensions& extensions, const ZOVASNOctetString& issuerKeyId);
    /// Does nothing if the issuer has no readable subject key identifier, or the list an unreadable authority's.
    static void setAkid(ZOVASNx509Extensions& extensions, const ZOVASNx509Certificate& issuer);
    /// Each extension of `source` overwrites the first of `target` with its identifier, or else is appended.
    static void mergeExtensions(const ZOVASNx509Extensions& source, ZOVASNx509Extensions& target);
    /// Replaces `extensions` by all that the extensionRequest attributes ask for, repeats included (RFC 2985, 5.4.2).
    static void extensionsFromAttributes(const ZOVASNAttributes& attributes, ZOVASNx509Extensions& extensions);
    /// Replaces `attributes` by one extensionRequest, or by nothing for an empty list.
    static void attributesFromExtensions(const ZOVASNx509Extensions& extensions, ZOVASNAttributes& attributes);

    // Certificates. A failure leaves `certificate` as it was.
    //
    // `algorithm` is a name for setAlgId, and the empty one leaves the choice to the signing key. **That, "rsa" and
    // "dsa" sign RSA and DSA with SHA-1**: ask for "rsawithsha256". "dh" signs nothing and writes a placeholder.
    // `serial` and `days` are as for makeSerialNumber and makeCertificateValidity, and `extensions` is the DER of a
    // list or null. An unknown name or version throws ZOVASNException with code 1. All versions carry extensions.

    /// Signs the parts as they are.
    static void makeCertificate(ZOVASNx509Certificate& certificate, const ZOVKRYKey& signingKey,
                                const ZOVASNAlgorithmID& algorithm, const ZOVASNVersion& version,
                                const ZOVASNInteger& serial, const ZOVASNx500Name& issuer,
                                const ZOVASNx500Name& subject, const ZOVASNSubjectPublicKeyInfo& subjectKey,
                                const ZOVASNValidity& validity, const ZOVASNx509Extensions& extensions,
                                const ZOVKRYAlgorithmFactory* factory);
    /// Self-signed if `issuer` is null. `subject` is RFC 2253 text in ASCII. The two key identifiers are added, and
    /// nothing else. An empty list of extensions throws ZOVASNException with code 0. Gives 0.
    static int makeCert(ZOVASNx509Certificate& certificate, const ZOVKRYKey& publicKey, const ZOVKRYKey& signingKey,
                        const ZOVString& subject, const ZOVString& algorithm, const ZOVASNx509VersionType& version,
                        const ZOVString& serial, const ZOVASNx509Certificate* issuer, unsigned int days,
                        const ZOVASNCBuffer* extensions, const ZOVKRYAlgorithmFactory* factory);
    /// makeKeyPair, whose result it gives, and then makeCert with the same name. A null `signingKey` is the new key.
    /// `privateKey` changes only on success, as in makeCertReqKey.
    static int makeCertKey(ZOVASNx509Certificate& certificate, ZOVKRYKey& privateKey, const ZOVString& subject,
                           const ZOVString& algorithm, unsigned int bits, const ZOVASNCBuffer* parameters,
                           const ZOVASNx509VersionType& version, const ZOVString& serial,
                           const ZOVASNx509Certificate* issuer, const ZOVKRYKey* signingKey, unsigned int days,
                           const ZOVASNCBuffer* extensions, const ZOVKRYAlgorithmFactory* factory);
    /// Issues for the subject and key of a request. **Its signature is not checked**: call
    /// ZOVKRYUtility::isCertReqSigned first. A CA certificate with an empty subject makes the result self-issued.
    ///
    /// With `takeExtensions`, **whatever the request asks for is signed**, cA TRUE included, except where `extensions`
    /// has the same identifier; a request that repeats one throws ASN_INVALID_VALUE. Without it, neither list is used
    /// and the certificate has only its key identifiers. Gives 0.
    static int issueCert(ZOVASNx509Certificate& certificate, const ZOVASNCertificationRequest& request,
                         const ZOVASNx509Certificate& caCertificate, const ZOVKRYKey& caKey,
                         const ZOVASNx509VersionType& version, const ZOVString& serial, unsigned int days,
                         const ZOVASNCBuffer* extensions, bool takeExtensions, const ZOVString& algorithm,
                         const ZOVKRYAlgorithmFactory* factory);

    // Requests (RFC 2986). Names and algorithms are as for certificates; `attributes` is the DER of a SET OF, or null.

    /// Gives 0. A failure leaves `request` as it was.
    static int makeCertReq(ZOVASNCertificationRequest& request, const ZOVKRYKey& publicKey, const ZOVKRYKey& privateKey,
                           const ZOVString& subject, const ZOVString& algorithm, const ZOVASNCBuffer* attributes,
                           const ZOVKRYAlgorithmFactory* factory);
    /// makeKeyPair, whose result it gives, and then makeCertReq with the same name.
    static int makeCertReqKey(ZOVASNCertificationRequest& request, ZOVKRYKey& privateKey, const ZOVString& subject,
                              const ZOVString& algorithm, unsigned int bits, const ZOVASNCBuffer* parameters,
                              const ZOVASNCBuffer* attributes, const ZOVKRYAlgorithmFactory* factory);
    static void buildCertificationRequestInfo(ZOVASNCertificationRequestInfo& info, const ZOVASNx500Name& subject,
                                              const ZOVASNSubjectPublicKeyInfo& subjectKey,
                                              const ZOVASNAttributes& attributes);
    /// For a renewal: the certificate's subject and key, and none of its extensions.
    static void buildCertificationRequestInfo(ZOVASNCertificationRequestInfo& info,
                                              const ZOVASNx509Certificate& certificate,
                                              const ZOVASNAttributes& attributes);
    /// Puts the three together; nothing is signed or checked.
    static void buildCertificationRequest(ZOVASNCertificationRequest& request,
                                          const ZOVASNCertificationRequestInfo& info,
                                          const ZOVASNAlgorithmID& algorithm, const ZOVASNBitString& signature);

    // CRLs (RFC 5280, 5). `version` is 1 for v2. A null pointer or an empty list leaves its field as it is, so **start
    // from a new object**. Nothing is added, and a failure leaves the fields that were already filled.

    /// Fills all but the `signature` field.
    static void buildTBSCRL(ZOVASNTBSCertList& tbs, const ZOVASNx500Name& issuer, const ZOVASNMerinTime& thisUpdate,
                            const unsigned long* version, const ZOVASNMerinTime* nextUpdate,
                            const ZOVASNRevokedCertificates* revoked, const ZOVASNx509Extensions* extensions);
    /// Signs under `algorithm`; `tbsAlgorithm` is the copy inside the signed part, and should be the same.
    static void buildCRL(ZOVASNCertificateList& crl, const ZOVKRYKey& signingKey, const ZOVASNx500Name& issuer,
                         const ZOVASNMerinTime& thisUpdate, const ZOVKRYAlgorithmFactory& factory,
                         const unsigned long& version, const ZOVASNMerinTime& nextUpdate,
                         const ZOVASNAlgorithmID& tbsAlgorithm, const ZOVASNAlgorithmID& algorithm,
                         const ZOVASNRevokedCertificates& revoked, const ZOVASNx509Extensions& extensions);
    /// Writes no algorithm parameters. One identifier serves for both; none throws ZOV_ERR_INVALID_ARGUMENT.
    static void buildCRL(ZOVASNCertificateList& crl, const ZOVKRYKey& signingKey, const ZOVASNx500Name& issuer,
                         const ZOVASNMerinTime& thisUpdate, const ZOVKRYAlgorithmFactory* factory,
                         const unsigned long* version, const ZOVASNMerinTime* nextUpdate,
                         const ZOVASNObjectID* tbsAlgorithm, const ZOVASNObjectID* algorithm,
                         const ZOVASNRevokedCertificates* revoked, const ZOVASNx509Extensions* extensions);

    // The flattened view, which <zov/issuance/certdata.h> describes. These only append, and those that give an int give
    // 0. The caller releases every element with zov_free, also those appended before an exception.

    /// Appends a copy of the bytes, or nothing if there are none.
    static void addCertElem(ZOVVector<veb_cert_data_elem_t>& list, int id, const ZOVBuffer& bytes);
    static void addCertElem(ZOVVector<veb_cert_data_elem_t>& list, int id, const ZOVASNCBuffer& bytes);
    /// The same with a terminating NUL, unless the text is empty or ends in one.
    static void addCertElem(ZOVVector<veb_cert_data_elem_t>& list, int id, const ZOVString& text);
    /// An algorithm without a registered name throws ASN_CANT_CONVERT, here and in the next two.
    static int getSpkiData(const ZOVASNSubjectPublicKeyInfo& key, ZOVVector<veb_cert_data_elem_t>& list);
    /// The certificate's own fields, its key and its interpreted extensions.
    static int getCertData(const ZOVASNx509Certificate& certificate, ZOVVector<veb_cert_data_elem_t>& list);
    /// The CRL's encoding, each entry's serial number and extensions, and then the CRL's own fields and extensions.
    static int getData(const ZOVASNCertificateList& crl, ZOVVector<veb_cert_data_elem_t>& list);
    /// One uninterpreted element for each extension.
    static int getExtensionData(const ZOVASNx509Extensions& extensions, ZOVVector<veb_cert_data_elem_t>& list);
    /// Interprets the extensions that have elements of their own. A malformed one throws, except that policies and
    /// extended key usage that are not critical are passed over. So is a mail, DNS or URI name with a zero byte.
    static int getExtensionData(const ZOVASNx509Certificate& certificate, ZOVVector<veb_cert_data_elem_t>& list);

private:
    // Defined beside the table of digests in this layer, so that the inline code above reaches nothing higher.
    static void encodePSSDigests(const ZOVString& hash, const ZOVString& mgfHash, unsigned long& mechanism,
                                 unsigned long& hashAlg, unsigned long& mgf);
    static void decodePSSDigests(unsigned long mechanism, unsigned long hashAlg, unsigned long mgf, ZOVString& hash,
                                 ZOVString& mgfHash);
};
