// Helpers between ASN.1 objects and bytes, which throw where the objects return a status.
#pragma once

#include <zov/asn1/asnbase.h>
#include <zov/runtime/zovbuffer.h>

class ZOVASNAlgorithmID;
class ZOVASNBMPString;
class ZOVASNBitString;
class ZOVASNECDSASignature;
class ZOVASNInteger;
class ZOVASNIssuerAndSerialNumber;
class ZOVASNLabelString;
class ZOVASNOctetString;
class ZOVASNPrintableString;
class ZOVASNSubjectPublicKeyInfo;
class ZOVASNUTF8String;
class ZOVASNVisibleString;
class ZOVASNx500Name;
class ZOVKRYKey;
enum ZOVASNStrRepType : int;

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

private:
    static void encodePSSDigests(const ZOVString& hash, const ZOVString& mgfHash, unsigned long& mechanism,
                                 unsigned long& hashAlg, unsigned long& mgf);
    static void decodePSSDigests(unsigned long mechanism, unsigned long hashAlg, unsigned long mgf, ZOVString& hash,
                                 ZOVString& mgfHash);
};
