// Private keys under a password: PBES1 and PBES2 (RFC 8018) and the schemes of PKCS#12 (RFC 7292, C).
#include "asn1/elements.h"
#include "asn1/leaf.h"
#include "iterationcount.h"
#include "pbescheme.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs/pbeparams.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovutility.h>

#include <optional>
#include <utility>

using namespace zov::pbe;

namespace {

// Encrypts a private key under a password and decrypts it again, storing with the ciphertext the
// identifier and parameters that the way back needs. Writing runs from salt and encoded key
// through derivation and encryption to store. PBES2 has a path of its own, because its parameters
// also name the key derivation and the cipher and carry the IV. Reading tries PBES2 first when the
// identifier says so, and otherwise looks the identifier up in kSchemes and expects just a salt
// and a count. An iteration count from the input is checked before it drives a derivation.
constexpr char kSource[] = "zovkryutility";

constexpr unsigned long kSaltLength = 8;
// Goes into both the derivation and the stored parameters. Reading takes the count from the
// parameters, so a change here leaves keys already written readable as long as checkIterationCount
// accepts their count.
constexpr long kWrittenIterations = 5;
// In bytes. It is the length written and also the largest that getPrivateKeyInfoPBES2 accepts, so
// lowering it would shut out keys written with 32.
constexpr long kPbes2KeyLength = 32;
// The AES block length in bytes, used when the caller of generateKey_PBKDF2 hands in an empty IV.
constexpr unsigned long kPbes2IvLength = 16;

// Gives the bytes that a derivation takes for this password. An empty password is first replaced
// by the decoded ZOV_EMPTY_PASSWORD, so the Bmp form widens that replacement and not an empty
// string. A password "ab" stays 61 62 as Raw and becomes 00 61 00 62 00 00 as Bmp.
ZOVBuffer inForm(PasswordForm form, const View& password) {
    ZOVBuffer bytes =
        password.data_len > 0 ? ZOVBuffer(password.bytes()) : ZOVUtility::hexStringToBinary(ZOV_EMPTY_PASSWORD);
    // Marked before the conversion, so that the raw bytes are covered too and not just the widened
    // result.
    bytes.setSensitiveData();
    if (form == PasswordForm::Bmp) bytes = Kry::getVirtualPassword(bytes);
    return bytes;
}

// Writing

[[noreturn]] void refuseToWrite(ZOVASNOID::Type type) {
    // The name can be null for a type without one, and must not reach the string concatenation.
    const char* const name = ZOVASNOID::oid2String(type);
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM, ZOVString("alg=") + (name ? name : "?"));
}

// A scheme that kSchemes holds for reading only is refused just like an unknown one. The reference
// returned points into that table.
const Scheme& schemeToWrite(ZOVASNOID::Type type) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.type == type && scheme.use == Use::ReadAndWrite) return scheme;
    }
    refuseToWrite(type);
}

// The encoding is the private key in the clear, hence the mark before it is handed on.
ZOVBuffer plaintextOf(const ZOVASNPrivateKeyInfo& key) {
    ZOVBuffer der = ZOVASNUtility::getDEREncoding(key);
    der.setSensitiveData();
    return der;
}

// Expects parameters that are already DER, and reads them into the open field instead of setting a
// value. The identifier must be the one whose parameters these are, since reading chooses the
// parameter type by it.
void store(zov::Arcs scheme, View parameters, const ZOVBuffer& ciphertext, ZOVASNEncryptedPrivateKeyInfo& encrypted) {
    ZOV_CHECK_ASN(encrypted.encryptionAlgorithm.algorithm.set_value(scheme));
    ZOV_CHECK_ASN(encrypted.encryptionAlgorithm.parameters.read(parameters));
    ZOV_CHECK_ASN(encrypted.encryptedData.set_value(ciphertext.bytes()));
}

// Turns a type without an identifier into an exception, so that a bad prf or cipher stops
// generateKey_PBKDF2 before anything is encoded or derived.
void setIdentifier(ZOVASNAlgorithmID& id, ZOVASNOID::Type type) {
    if (!ZOVASNOID::type2oid(id.algorithm, type)) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
}

// Reading

[[noreturn]] void refuseToRead(const char* text, const ZOVASNObjectID& identifier) {
    // The offending identifier shows up only in the trace; the exception carries just the code,
    // unlike the one from refuseToWrite.
    ZOV_TRACE_MESSAGE(ZOVTrace::KRY, text << zov::nameOrArcs(identifier).view());
    ZOV_THROW(ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
}

// Ignores the use field that schemeToWrite insists on, so entries kept for old data can still be
// decrypted.
const Scheme& schemeToRead(const ZOVASNObjectID& identifier) {
    for (const Scheme& scheme : kSchemes) {
        if (identifier.is_equal(scheme.identifier)) return scheme;
    }
    refuseToRead("INVALID_ALGORITHM ", identifier);
}

// Lets through HMAC with SHA-1, SHA-256 or SHA-384 and refuses the rest, SHA-512 included. It
// looks at the identifier alone, not at the parameters of the PRF.
void checkPrf(const ZOVASNAlgorithmID& field) {
    ZOVASNAlgorithmID prf;
    ZOV_CHECK_ASN(field.get_value(prf));
    switch (ZOVASNOID::oid2Type(prf.algorithm)) {
        case ZOVASNOID::HMACWithSHA1DigestAlgorithm:
        case ZOVASNOID::HMACWithSHA256DigestAlgorithm:
        case ZOVASNOID::HMACWithSHA384DigestAlgorithm: return;
        default: refuseToRead("INVALID_ALGORITHM PBE ", prf.algorithm);
    }
}

// Returns null instead of throwing, because the caller wants to run the derivation before it
// reports an unknown cipher. The three AES key sizes share one entry, as the key length is settled
// in the derivation.
const Cipher* findPbes2Cipher(const ZOVASNObjectID& identifier) {
    switch (ZOVASNOID::oid2Type(identifier)) {
        case ZOVASNOID::TripleDESCBC: return &kTripleDes;
        case ZOVASNOID::AES128CBCPAD:
        case ZOVASNOID::AES192CBCPAD:
        case ZOVASNOID::AES256CBCPAD: return &kAes;
        default: return nullptr;
    }
}

// ZOVASNInteger::get_value stops at 32 bits.
long readLong(const ZOVASNInteger& number) {
    View octets;
    ZOV_CHECK_ASN(number.get_value(octets));
    // Where long has 8 bytes, a number of 9 octets is refused. Shorter ones keep their sign: 08 00
    // gives 2048, 00 FF gives 255 and FF gives -1, so callers have to check the range themselves.
    if (octets.data_len > sizeof(long)) ZOV_THROW(ZOVASNException, ASN_VALUE_OVERFLOW);
    return zov::signedBigEndian(octets.bytes());
}

View ciphertextOf(const ZOVASNEncryptedPrivateKeyInfo& encrypted) {
    // Tells an absent field apart from one that is present but empty.
    if (!encrypted.encryptedData.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    return View(encrypted.encryptedData.bytes());
}

// Also nothing for a wrong key whose output happens to end in good padding, as one in 256 does.
std::optional<ZOVBuffer> tryDecrypt(const Derived& derived, const Cipher& cipher, const View& ciphertext,
                                    const Factory* factory) {
    try {
        const ZOVBuffer plaintext = derived.decrypt(cipher, ciphertext, factory);
        View in = plaintext.get();
        // Good padding alone proves little, so the output must also parse as a private key. The
        // probe is a fresh object and not the caller's, which leaves the caller's key untouched by
        // a failed attempt.
        if (ZOVASNPrivateKeyInfo(ASN_SECURE).read(in) == 0) return plaintext;
    } catch (...) {
        // The second attempt reports its own failure.
    }
    return {};
}

// Traces a failed decoding and passes the same exception on. Failures of the decryption itself
// happen before this call and do not get this message.
void decodeKey(const ZOVBuffer& plaintext, ZOVASNPrivateKeyInfo& key) {
    try {
        ZOVASNUtility::setDEREncoding(plaintext.get(), key);
        // An OPTIONAL target reads anything else as its own absence.
        if (!key.is_present()) ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE);
    } catch (const ZOVASNException&) {
        ZOV_TRACE_MESSAGE(ZOVTrace::KRY, "Broken private key encoding");
        throw;
    }
}

}  // namespace

// Encodes the PBES2 parameters and then derives the key from that same encoding, so what is stored
// and what was used cannot drift apart. The encoding is appended to `parameters`, after whatever
// it already holds. A null `iv` leaves the cipher without parameters.
ZOVKRYKey ZOVKRYUtility::generateKey_PBKDF2(const View& password, long iterations, const View& salt,
                                            ZOVASNBuffer& parameters, ZOVBuffer* iv, ZOVASNOID::Type prf,
                                            ZOVASNOID::Type cipher, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "generateKey_PBKDF2");
    // set_value would keep only the low 32 bits.
    if (!std::in_range<int>(iterations)) ZOV_THROW(ZOVASNException, ASN_VALUE_OVERFLOW);
    ZOVASNPKCS5PBKDF2Params derivation;
    ZOV_CHECK_ASN(derivation.salt.set_value(salt.bytes()));
    ZOV_CHECK_ASN(derivation.iterationCount.set_value(iterations));
    ZOV_CHECK_ASN(derivation.keyLength.set_value(kPbes2KeyLength));
    setIdentifier(derivation.prf, prf);

    ZOVASNPKCS5PBES2Params scheme;
    setIdentifier(scheme.keyDerivationFunc, ZOVASNOID::PKCS5_PBKDF2);
    // Copies the structure as it stands now, so salt, count, length and PRF must all be set before
    // this.
    ZOVASNUtility::asncpy(scheme.keyDerivationFunc.parameters, derivation);
    setIdentifier(scheme.encryptionScheme, cipher);
    if (iv) {
        // An IV that the caller supplies is used as given; only an empty one is drawn at random.
        if (iv->empty()) *iv = generateRandomData(kPbes2IvLength, nullptr, factory);
        ZOVASNOctetString vector;
        ZOV_CHECK_ASN(vector.set_value(iv->bytes()));
        ZOVASNUtility::asncpy(scheme.encryptionScheme.parameters, vector);
    }

    const ZOVBuffer der = ZOVASNUtility::getDEREncoding(scheme);
    parameters.append(der.get());
    // Ends in the overload that asks the provider, which writes `*iv` once more with what the
    // generator returns for these parameters.
    return generateKey_PBKDF2(password, der.get(), iv, factory);
}

void ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVASNOID::Type scheme, const ZOVASNPrivateKeyInfo& key,
                                               const View& password, ZOVASNEncryptedPrivateKeyInfo& encrypted,
                                               const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getEncryptedPrivateKeyInfo");
    // PBES2 has to branch off here, because the code below stores nothing but a salt and a count
    // as parameters.
    if (scheme == ZOVASNOID::PKCS5_PBES2) {
        getEncryptedPrivateKeyInfoPBES2(scheme, key, password, encrypted, factory);
        return;
    }
    const ZOVBuffer salt = generateRandomData(kSaltLength, nullptr, factory);
    const ZOVBuffer plaintext = plaintextOf(key);
    // Comes after the salt and the encoding, so if one of those fails, that is the error seen even
    // for an unsupported scheme.
    const Scheme& chosen = schemeToWrite(scheme);
    const ZOVBuffer ciphertext = derive(chosen, inForm(chosen.form, password), salt.get(), kWrittenIterations, factory)
                                     .encrypt(chosen.cipher, plaintext, factory);

    // PBES1 and the PKCS#12 schemes both take a sequence of salt and count, so one type serves for
    // all of them. Both values must equal those given to derive above, or the key cannot be
    // recovered.
    ZOVASNPKCS12PBEParams parameters;
    ZOV_CHECK_ASN(parameters.salt.set_value(salt.bytes()));
    ZOV_CHECK_ASN(parameters.iterations.set_value(kWrittenIterations));
    store(chosen.identifier, ZOVASNUtility::getDEREncoding(parameters).get(), ciphertext, encrypted);
}

void ZOVKRYUtility::getEncryptedPrivateKeyInfoPBES2(ZOVASNOID::Type scheme, const ZOVASNPrivateKeyInfo& key,
                                                    const View& password, ZOVASNEncryptedPrivateKeyInfo& encrypted,
                                                    const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getEncryptedPrivateKeyInfoPBES2");
    const ZOVBuffer salt = generateRandomData(kSaltLength, nullptr, factory);
    const ZOVBuffer plaintext = plaintextOf(key);
    // Needed although getEncryptedPrivateKeyInfo passes only PBES2, since this function can also
    // be called directly.
    if (scheme != ZOVASNOID::PKCS5_PBES2) refuseToWrite(scheme);

    // Stored files derive the key from the BMP form, terminator included.
    ZOVASNBuffer parameters;
    // Its IV starts out empty, which makes generateKey_PBKDF2 draw 16 random bytes and record them
    // in the parameters. Key and IV must both be in place before encrypt.
    Derived derived;
    derived.key =
        generateKey_PBKDF2(inForm(PasswordForm::Bmp, password).get(), kWrittenIterations, salt.get(), parameters,
                           &derived.iv, ZOVASNOID::HMACWithSHA384DigestAlgorithm, ZOVASNOID::AES256CBCPAD, factory);
    store(ZOVASNOID::VALUE_PKCS5_PBES2, parameters, derived.encrypt(kAes, plaintext, factory), encrypted);
}

void ZOVKRYUtility::getPrivateKeyInfo(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const View& password,
                                      ZOVASNPrivateKeyInfo& key, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getPrivateKeyInfo");
    const ZOVASNAlgorithmID& id = encrypted.encryptionAlgorithm;
    if (!id.algorithm.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    if (id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBES2)) {
        // A failure here falls through to code that expects an octet string first, where PBES2
        // parameters begin with a sequence. A caller who needs the real cause gets it from
        // getPrivateKeyInfoPBES2 directly.
        try {
            getPrivateKeyInfoPBES2(encrypted, password, key, factory);
            return;
        } catch (...) {
            // Callers know every such failure by the ASN_WRONG_TYPE that the parameters give below.
        }
    }

    ZOVASNPKCS12PBEParams parameters;
    ZOVASNUtility::asncpy(parameters, id.parameters);
    const View salt(parameters.salt.bytes());
    const long count = readLong(parameters.iterations);
    // The count comes from the input and sets how long derive works, and readLong may return a
    // negative one.
    zov::checkIterationCount(count, kSource);
    const View ciphertext = ciphertextOf(encrypted);
    const Scheme& scheme = schemeToRead(id.algorithm);

    Derived derived = derive(scheme, inForm(scheme.form, password), salt, count, factory);
    // Keys exist that bear this identifier and were derived from the raw password.
    if (scheme.type == ZOVASNOID::PKCS12pbeWithSHAAnd3KeyTripleDESCBC) {
        // The scheme's usual form goes first and the raw password second, so a wrong password
        // costs two derivations here, and the error reported is that of the raw attempt.
        if (const auto plaintext = tryDecrypt(derived, scheme.cipher, ciphertext, factory)) {
            decodeKey(*plaintext, key);
            return;
        }
        derived = derive(scheme, inForm(PasswordForm::Raw, password), salt, count, factory);
    }
    decodeKey(derived.decrypt(scheme.cipher, ciphertext, factory), key);
}

void ZOVKRYUtility::getPrivateKeyInfoPBES2(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const View& password,
                                           ZOVASNPrivateKeyInfo& key, const Factory* factory) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getPrivateKeyInfoPBES2");
    const ZOVASNAlgorithmID& id = encrypted.encryptionAlgorithm;
    if (!id.algorithm.is_present()) ZOV_THROW(ZOVASNException, ASN_VALUE_NOT_SET);
    if (!id.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBES2)) ZOV_THROW(ZOVASNException, 0);
    ZOVASNPKCS5PBES2Params scheme;
    ZOVASNUtility::asncpy(scheme, id.parameters);
    if (!scheme.keyDerivationFunc.algorithm.is_equal(ZOVASNOID::VALUE_PKCS5_PBKDF2)) ZOV_THROW(ZOVASNException, 0);

    ZOVASNPKCS5PBKDF2Params derivation;
    ZOVASNUtility::asncpy(derivation, scheme.keyDerivationFunc.parameters);
    zov::checkIterationCount(readLong(derivation.iterationCount), kSource);
    // The length is optional. If present it must lie in 1 to 32, whichever cipher follows: 16
    // passes, while 0 and 33 throw.
    if (derivation.keyLength.is_present()) {
        const long length = readLong(derivation.keyLength);
        if (length < 1 || length > kPbes2KeyLength) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    }
    const View ciphertext = ciphertextOf(encrypted);
    // Like the checks above it, this runs before the derivation, so an unsupported PRF costs no
    // iterations.
    checkPrf(derivation.prf);

    // May be null, which is held back until the derivation has been tried.
    const Cipher* const cipher = findPbes2Cipher(scheme.encryptionScheme.algorithm);
    Derived derived;
    try {
        // The provider gets the whole PBES2 structure, encoded again, and not just the PBKDF2
        // part, for it also returns the IV. This mirrors the writing side, Bmp form included.
        derived.key = generateKey_PBKDF2(inForm(PasswordForm::Bmp, password).get(),
                                         ZOVASNUtility::getDEREncoding(scheme).get(), &derived.iv, factory);
    } catch (const ZOVKRYException&) {
        // A provider cannot size the key of a cipher that it does not know, and the cipher is then the fault to report.
        if (cipher) throw;
    }
    // Reached with a null cipher both when the provider refused it and when it derived a key
    // regardless.
    if (!cipher) refuseToRead("INVALID_ALGORITHM ", scheme.encryptionScheme.algorithm);
    decodeKey(derived.decrypt(*cipher, ciphertext, factory), key);
}
