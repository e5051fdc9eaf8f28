// Private keys under a password.
#include "support/expect.h"
#include "support/heapwatch.h"
#include "support/test_provider.h"
#include "support/trace.h"
#include "vector_keys.h"

#include <zov/pkcs/pbeparams.h>

namespace {

using namespace zovtest;
using Kry = ZOVKRYUtility;
using Oid = ZOVASNOID;
using Strings = std::vector<std::string>;

constexpr Oid::Type kTripleDes = Oid::PKCS12pbeWithSHAAnd3KeyTripleDESCBC;
constexpr std::string_view kPassword = "sesame";
constexpr std::string_view kSalt = "saltsalt";
// The password "sesame" as PKCS #12 wants it: two bytes for each character, high byte first, and
// two zero bytes at the end. The s, 73 in hexadecimal, becomes 0073.
const std::string kBmpPasswordHex = "0073006500730061006d00650000";

std::string oid(Oid::Type type) { return derOf(Identifier(type).algorithm); }

// Builds the outer structure by hand: a SEQUENCE of the algorithm identifier and an OCTET STRING.
// The parameters are inserted as they come, so a test can pass an empty or malformed encoding.
std::string encryptedInfo(Oid::Type scheme, const std::string& parameters, const std::string& ciphertext) {
    return tlv(0x30, tlv(0x30, oid(scheme) + parameters) + tlv(4, ciphertext));
}

// The count is given as the content bytes of the INTEGER, so that negative and oversized ones can
// be written too. "05" becomes 02 01 05.
std::string pbeParameters(std::string_view salt, std::string_view countHex) {
    return tlv(0x30, tlv(4, salt) + tlv(2, fromHex(countHex)));
}

// `afterSalt` is the rest of the PBKDF2-params.
std::string pbes2Parameters(std::string_view salt, const std::string& afterSalt, Oid::Type cipher,
                            std::string_view iv) {
    // Two algorithm identifiers in a row: PBKDF2 with its own parameters, then the cipher, whose
    // parameter is the IV as an OCTET STRING.
    return tlv(0x30, tlv(0x30, oid(Oid::PKCS5_PBKDF2) + tlv(0x30, tlv(4, salt) + afterSalt)) +
                         tlv(0x30, oid(cipher) + tlv(4, iv)));
}

// The type of the operation is taken from getPrivateKeyInfo, and the PBES2 variant fits it as
// well. Exceptions pass through to the caller's check. A failed parse is reported with EXPECT,
// because ASSERT cannot be used in a function that returns a value.
std::string openWith(decltype(&Kry::getPrivateKeyInfo) operation, const std::string& der, std::string_view password,
                     const ZOVKRYAlgorithmFactory* factory = nullptr) {
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    EXPECT_EQ(readInto(encrypted, der), 0);
    ZOVASNPrivateKeyInfo key(ASN_SECURE);
    operation(encrypted, viewOf(password), key, factory);
    return derOf(key);
}

std::string open(const std::string& der, std::string_view password = kPassword) {
    return openWith(Kry::getPrivateKeyInfo, der, password);
}

std::string openPbes2(const std::string& der) { return openWith(Kry::getPrivateKeyInfoPBES2, der, kPassword); }

// The key that PBKDF2 gives for the BMP password in five rounds, in hexadecimal.
std::string opensslPbkdf2(const std::string& digest, int length, std::string_view salt) {
    // The password goes in as hexadecimal because its zero bytes could not be passed as plain text
    // in a command. The five rounds must match the count that the tests put into the parameters.
    return toHex(run("openssl kdf -binary -keylen " + std::to_string(length) + " -kdfopt digest:" + digest +
                     " -kdfopt hexpass:" + kBmpPasswordHex + " -kdfopt hexsalt:" + toHex(salt) +
                     " -kdfopt iter:5 PBKDF2"));
}

class EncryptedKeys : public testing::Test {
protected:
    // Encrypts the fixture's key with the default factory. Two calls with the same arguments give
    // different bytes, so a test that needs one particular result has to keep it.
    std::string seal(Oid::Type scheme, std::string_view password = kPassword) const {
        ZOVASNEncryptedPrivateKeyInfo encrypted;
        Kry::getEncryptedPrivateKeyInfo(scheme, key_.privateInfo, viewOf(password), encrypted, nullptr);
        return derOf(encrypted);
    }

    const VectorKey key_ = VectorKey::ec();
    const TempDir dir_;
};

TEST_F(EncryptedKeys, EverySchemeRoundTripsAndRefusesAWrongPassword) {
    // Values of Oid::Type for the schemes that can be written. The numbers 149, 151 and 152 are
    // missing because keys are only read with them.
    for (const int number : {73, 76, 79, 81, 82, 83, 84, 85, 148, 150, 153}) {
        SCOPED_TRACE(number);
        const auto scheme = static_cast<Oid::Type>(number);
        // The second character lies outside ASCII, which the conversion of the password has to
        // handle the same way in both directions.
        const std::string sealed = seal(scheme, "p\xE4ss");
        EXPECT_EQ(open(sealed, "p\xE4ss"), key_.der);
        EXPECT_NE(seal(scheme, "p\xE4ss"), sealed);
        // Only the base class is asked for, since a wrong key may show up as bad padding or as an
        // encoding that cannot be read, depending on the scheme and on chance.
        EXPECT_THROW(open(sealed, "pass"), ZOVException);
        EXPECT_EQ(open(seal(scheme, ""), ""), key_.der);
    }
}

// Keys that are already stored depend on this value.
TEST_F(EncryptedKeys, AnEmptyPasswordStandsForAFixedOne) {
    // Each line crosses the two spellings: sealed with the empty password and opened with the
    // fixed one, then the reverse under another scheme.
    EXPECT_EQ(open(seal(Oid::PKCS5_PBES2, ""), "zov:no-pwd"), key_.der);
    EXPECT_EQ(open(seal(Oid::PBEWithSHA1And3DESCBC_DEPRECATED, "zov:no-pwd"), ""), key_.der);
}

TEST_F(EncryptedKeys, StandardSchemesPassBothWaysThroughOpenssl) {
    // OpenSSL 3 keeps single DES, RC4 and RC2 in its legacy provider, and naming one provider
    // explicitly means that the default one must be named too.
    const std::string command = "openssl pkcs8 -provider legacy -provider default ";
    for (const auto& row :
         {std::pair(73, "PBE-MD5-DES"), std::pair(76, "PBE-SHA1-DES"), std::pair(148, "PBE-SHA1-RC4-128"),
          std::pair(150, "PBE-SHA1-3DES"), std::pair(153, "PBE-SHA1-RC2-40")}) {
        SCOPED_TRACE(row.second);
        // First our encryption is opened by OpenSSL, then a key sealed by OpenSSL is opened here.
        // Either way the result must be the DER that the fixture started from.
        dir_.write("ours", seal(static_cast<Oid::Type>(row.first)));
        const std::string plain = dir_.run(command + "-inform DER -in ours -passin pass:sesame");
        EXPECT_EQ(pemBodies(plain).at(0), key_.der);
        EXPECT_EQ(
            open(run(command + "-topk8 -outform DER -passout pass:sesame -v1 " + row.second + " -in " + key_.file)),
            key_.der);
    }
}

// The other schemes of RFC 7292, appendix C, are read, but no key is written with them.
TEST_F(EncryptedKeys, TheWeakerPkcs12SchemesAreOnlyRead) {
    const std::string command = "openssl pkcs8 -provider legacy -provider default -topk8 -outform DER ";
    for (const auto& [number, name] :
         {std::pair(149, "PBE-SHA1-RC4-40"), std::pair(151, "PBE-SHA1-2DES"), std::pair(152, "PBE-SHA1-RC2-128")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(run(command + "-passout pass:sesame -v1 " + name + " -in " + key_.file)), key_.der);
        const auto scheme = static_cast<Oid::Type>(number);  // A name of its own, which the check's lambda may take.
        EXPECT_ZOV_THROW(seal(scheme), ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
    }
}

// No other program writes these identifiers, so the derivation is checked by itself.
TEST_F(EncryptedKeys, TheOlderPkcs12SchemesDeriveFromTheRawPassword) {
    const struct {
        int number;
        int keyLength;
        const char* cipher;
    } cases[] = {{81, 5, "rc2-40-cbc"}, {82, 16, "rc2-cbc"}, {83, 5, "rc4-40"}, {84, 16, "rc4"}, {85, 24, "des3"}};
    for (const auto& row : cases) {
        // The id selects what is derived, 1 for the key and 2 for the IV. The password goes in as
        // its plain bytes, without the widening to two bytes and without the zeros at the end.
        const auto derived = [](int length, const char* id) {
            return toHex(
                run("openssl kdf -binary -kdfopt digest:SHA1 -kdfopt pass:sesame -kdfopt salt:saltsalt "
                    "-kdfopt iter:5 -keylen " +
                    std::to_string(length) + " -kdfopt id:" + id + " PKCS12KDF"));
        };
        // RC4 has no use for an IV, but it is passed in each row all the same. The salt and the
        // five rounds must be the ones written into the parameters below.
        const std::string ciphertext =
            run(std::string("openssl enc -provider legacy -provider default -") + row.cipher + " -K " +
                derived(row.keyLength, "1") + " -iv " + derived(8, "2") + " -in " + dir_.write("plain", key_.der));
        EXPECT_EQ(open(encryptedInfo(static_cast<Oid::Type>(row.number), pbeParameters(kSalt, "05"), ciphertext)),
                  key_.der)
            << row.number;
    }
}

TEST(Pkcs12Derivation, AgreesWithOpensslAcrossBlockBoundaries) {
    // With SHA1 the derivation fills password and salt up to blocks of 64 bytes, so 63, 64 and 65
    // stand around the first boundary and 200 takes four blocks. The salt gets the rest of the 200
    // bytes, so each of the two is empty once.
    for (const size_t length : {0, 63, 64, 65, 200}) {
        // Bytes of FF make the additions between the output blocks carry from byte to byte.
        const std::string password(length, '\xFF');
        const std::string salt(200 - length, 's');
        const ZOVKRYKey key = Kry::generateKey_PFXDES3KEYWithSHA1(viewOf(password), viewOf(salt), 3, nullptr, nullptr);
        // The 24 bytes of the key are more than one SHA1 result of 20, so a second output block is
        // needed and the step between blocks is covered too.
        EXPECT_EQ(
            bytesOf(key.getKeyBlob()),
            run("openssl kdf -binary -keylen 24 -kdfopt digest:SHA1 -kdfopt id:1 -kdfopt iter:3 -kdfopt hexpass:" +
                toHex(password) + " -kdfopt salt:" + salt + " PKCS12KDF"))
            << length;
    }
}

TEST_F(EncryptedKeys, Pbes2IsPbkdf2OverTheBmpPassword) {
    const std::string sealed = seal(Oid::PKCS5_PBES2);
    // Salt and IV are chosen while sealing, so the result is taken apart to find them. The whole
    // scheme is then rebuilt with these two values and compared byte for byte.
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    ZOVASNPKCS5PBES2Params scheme;
    ZOVASNPKCS5PBKDF2Params derivation;
    ASSERT_EQ(readInto(encrypted, sealed), 0);
    ZOVASNUtility::asncpy(scheme, encrypted.encryptionAlgorithm.parameters);
    ZOVASNUtility::asncpy(derivation, scheme.keyDerivationFunc.parameters);
    // These views point into the decoded structures, which therefore must not be changed or
    // destroyed before the last use.
    const std::string_view salt = zov::asText(derivation.salt.bytes());
    const std::string_view iv = zov::asText(scheme.encryptionScheme.parameters.bytes());
    EXPECT_EQ(salt.size(), 8U);
    // After the salt come the count 5, the key length 32 and the identifier of HMAC with SHA384,
    // written without parameters.
    EXPECT_EQ(derOf(scheme),
              pbes2Parameters(salt, fromHex("020105 020120 300A06082A864886F70D020A"), Oid::AES256CBCPAD, iv));

    dir_.write("ciphertext", zov::asText(encrypted.encryptedData.bytes()));
    // OpenSSL derives the same 32 bytes from the BMP form of the password, which shows that PBES2
    // here does not use the plain one.
    EXPECT_EQ(dir_.run("openssl enc -d -aes-256-cbc -in ciphertext -iv " + toHex(iv) + " -K " +
                       opensslPbkdf2("SHA384", 32, salt)),
              key_.der);
}

TEST_F(EncryptedKeys, Pbes2ReadsMoreThanItWrites) {
    const struct {
        const char* digest;
        // Left empty, the field is absent, which PBKDF2 defines as HMAC with SHA1. The third row
        // spells that same function out.
        std::string prf;
        const char* cipher;
        Oid::Type type;
        // Used for the OpenSSL call only. The parameters carry no key length, so the reader has to
        // take it from the cipher.
        int keyLength;
        std::string_view iv;
    } cases[] = {
        {"SHA1", "", "des3", Oid::TripleDESCBC, 24, "8 bytes."},
        {"SHA256", fromHex("300C06082A864886F70D02090500"), "aes128", Oid::AES128CBCPAD, 16, "sixteen of them."},
        {"SHA1", fromHex("300C06082A864886F70D02070500"), "aes192", Oid::AES192CBCPAD, 24, "sixteen of them."},
    };
    for (const auto& row : cases) {
        const std::string ciphertext =
            run(std::string("openssl enc -") + row.cipher + " -K " + opensslPbkdf2(row.digest, row.keyLength, kSalt) +
                " -iv " + toHex(row.iv) + " -in " + dir_.write("plain", key_.der));
        const std::string parameters = pbes2Parameters(kSalt, fromHex("020105") + row.prf, row.type, row.iv);
        EXPECT_EQ(open(encryptedInfo(Oid::PKCS5_PBES2, parameters, ciphertext)), key_.der) << row.cipher;
    }
}

TEST_F(EncryptedKeys, TripleDesAlsoOpensWithTheRawPassword) {
    const std::string bmp = fromHex(kBmpPasswordHex);
    // Until a salt for which the BMP attempt passes the padding check by chance.
    for (int attempt = 0;; ++attempt) {
        // About one salt in 256 ends the loop, so 5000 attempts are far more than it should take.
        ASSERT_LT(attempt, 5000);
        const std::string salt = std::to_string(attempt);
        ZOVBuffer iv;
        // The key comes from the plain password here, so the first attempt, with the BMP form, has
        // the wrong key.
        ZOVKRYKey key = Kry::generateKey_PFXDES3KEYWithSHA1(viewOf(kPassword), viewOf(salt), 1, &iv, nullptr);
        const ZOVBuffer ciphertext =
            Kry::encryptData_DES3KEYEDECBCIV8(key, iv.get(), true, viewOf(key_.der), nullptr, nullptr);
        // Must hold for each salt, whether the BMP attempt fails at the padding or only when its
        // result is read.
        ASSERT_EQ(open(encryptedInfo(kTripleDes, pbeParameters(salt, "01"), bytesOf(ciphertext))), key_.der);

        // Repeats the BMP attempt by hand and leaves the padding on. A last byte of 01 is a valid
        // padding of one byte, so with that salt the attempt gets past the padding check and
        // garbage reaches the parser, which must also lead on to the plain password.
        key = Kry::generateKey_PFXDES3KEYWithSHA1(viewOf(bmp), viewOf(salt), 1, &iv, nullptr);
        const ZOVBuffer garbage =
            Kry::decryptData_DES3KEYEDECBCIV8(key, iv.get(), false, ciphertext.get(), nullptr, nullptr);
        if (garbage.bytes().back() == 1) break;
    }
}

TEST(EncryptedKeyParameters, AreBoundedBeforeAnythingIsDerived) {
    // Makes nothing but logs each request, so an empty log proves that the parameters were refused
    // before a derivation was asked for.
    const TestProvider provider("empty");
    const auto pbes2 = [&](const std::string& afterSalt) {
        const std::string parameters = pbes2Parameters(kSalt, afterSalt, Oid::AES256CBCPAD, "");
        openWith(Kry::getPrivateKeyInfoPBES2, encryptedInfo(Oid::PKCS5_PBES2, parameters, ""), kPassword, &provider);
    };
    const auto pbe = [&](const char* count) {
        openWith(Kry::getPrivateKeyInfo, encryptedInfo(kTripleDes, pbeParameters(kSalt, count), ""), kPassword,
                 &provider);
    };
    // FF is -1. 10000001 is one above the highest count allowed. The last two are 2^32 + 5 and
    // 2^64 + 5, which would both look like a harmless 5 if they were cut to 32 or 64 bits.
    const struct {
        const char* count;
        int code;
        const char* message;
    } cases[] = {
        {"FF", ASN_INVALID_VALUE, "iteration count < 0"},
        {"10000001", ASN_INVALID_VALUE, "iteration count > max"},
        {"0100000005", ASN_INVALID_VALUE, "iteration count > max"},
        {"010000000000000005", ASN_VALUE_OVERFLOW, ""},
    };
    for (const auto& row : cases) {
        EXPECT_ZOV_THROW(pbe(row.count), ZOVASNException, row.code, row.message);
        EXPECT_ZOV_THROW(pbes2(tlv(2, fromHex(row.count))), ZOVASNException, row.code, row.message);
    }
    // A key length of 0, and one of 33 where AES-256 takes 32.
    for (const char* lengths : {"020105 020100", "020105 020121"}) {
        EXPECT_ZOV_THROW(pbes2(fromHex(lengths)), ZOVASNException, ASN_INVALID_VALUE);
    }
    EXPECT_EQ(provider.takeRequests(), Strings{});
    // The highest count itself passes the check and fails only later, because the provider has no
    // maker to offer.
    EXPECT_ZOV_THROW(pbe("10000000"), ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
}

TEST_F(EncryptedKeys, Md2IsAskedOfTheFactory) {
    const TestProvider provider("empty");
    const std::string der = encryptedInfo(Oid::PBEWithMD2AndDESCBC, pbeParameters(kSalt, "05"), "");
    EXPECT_ZOV_THROW(openWith(Kry::getPrivateKeyInfo, der, kPassword, &provider), ZOVKRYException,
                     ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
    // The single request shows that this scheme has a maker of its own and that its null result
    // ends the operation.
    EXPECT_EQ(provider.takeRequests(), Strings{"make_PBEDESWithMD2_SecretKeyGenAlgorithm"});
}

TEST(EncryptedKeyParameters, AnUnknownCipherIsRefusedAfterTheDerivation) {
    const TestProvider provider("empty");
    const std::string der =
        encryptedInfo(Oid::PKCS5_PBES2, pbes2Parameters(kSalt, fromHex("020105"), Oid::AES256GCM, ""), "");
    EXPECT_ZOV_THROW(openWith(Kry::getPrivateKeyInfoPBES2, der, kPassword, &provider), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_ALGORITHM);
    // The derivation was requested before the cipher was looked at, and no maker for a cipher was
    // asked.
    EXPECT_EQ(provider.takeRequests(), Strings{"make_PBKDF2_SecretKeyGenAlgorithm"});
}

TEST_F(EncryptedKeys, FailuresKeepTheirCodesAndTraces) {
    EXPECT_ZOV_THROW(seal(Oid::pkcs12OfflineTransportMode), ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM,
                     "alg=pkcs12OfflineTransportMode");
    ZOVASNEncryptedPrivateKeyInfo out;
    // A type without a name is shown as a question mark.
    EXPECT_ZOV_THROW(Kry::getEncryptedPrivateKeyInfoPBES2(Oid::Unknown, key_.privateInfo, viewOf("x"), out, nullptr),
                     ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM, "alg=?");
    EXPECT_ZOV_THROW(open(seal(Oid::PKCS5_PBES2), "wrong"), ZOVASNException, ASN_WRONG_TYPE);
    // The PBES2 reader does not fall back to other schemes: it refuses this one with a code of 0.
    EXPECT_ZOV_THROW(openPbes2(seal(kTripleDes)), ZOVASNException, 0);
    // The parameters are missing altogether, so reading them runs out of data.
    EXPECT_ZOV_THROW(open(encryptedInfo(kTripleDes, "", "")), ZOVASNException, ASN_NO_MORE_DATA);

    // The default factory and the sealed key are obtained before the capture starts, so messages
    // traced on the way are not among those compared.
    const ZOVKRYAlgorithmFactory* const factory = Kry::getDefaultAlgorithmFactory();
    const std::string rc4 = seal(Oid::PBEWithSHA1And128BitRC4);
    const auto pbes2 = [&](const char* afterSalt, Oid::Type cipher) {
        const std::string parameters = pbes2Parameters(kSalt, fromHex(afterSalt), cipher, "");
        openWith(Kry::getPrivateKeyInfoPBES2, encryptedInfo(Oid::PKCS5_PBES2, parameters, ""), kPassword, factory);
    };
    const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::MESSAGE);
    // RC4 has no padding that could give a wrong password away, so the garbage gets as far as the
    // parser, and that is what the message reports.
    EXPECT_THROW(openWith(Kry::getPrivateKeyInfo, rc4, "wrong", factory), ZOVASNException);
    EXPECT_ZOV_THROW(open(encryptedInfo(Oid::PBEWithMD2AndRC2, pbeParameters(kSalt, "05"), "")), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_ALGORITHM);
    // The identifier is that of HMAC with SHA512, which is refused as the function for PBKDF2.
    EXPECT_ZOV_THROW(pbes2("020105 300A06082A864886F70D020B", Oid::AES256CBCPAD), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_ALGORITHM);
    EXPECT_ZOV_THROW(pbes2("020105", Oid::AES256GCM), ZOVKRYException, ZOVKRY_ERR_INVALID_ALGORITHM);
    EXPECT_EQ(trace.texts(),
              (Strings{"Broken private key encoding", "INVALID_ALGORITHM PBEWithMD2AndRC2",
                       "INVALID_ALGORITHM PBE HMACWithSHA512DigestAlgorithm", "INVALID_ALGORITHM AES256GCM"}));
}

TEST_F(EncryptedKeys, LeaveNoSecretInFreedMemory) {
    // Sixteen bytes from inside the private number. The first eight are skipped to get past the
    // header of the encoding.
    const std::string scalar(zov::asText(key_.privateInfo.privateKey.bytes().subspan(8, 16)));
    // The BMP form is watched separately, since the derivation needs the password in that form and
    // the search for the plain bytes would not find it.
    for (const std::string& secret : {scalar, std::string(kPassword), fromHex(kBmpPasswordHex)}) {
        const HeapWatch watch(secret);
        for (const Oid::Type scheme : {Oid::PKCS5_PBES2, kTripleDes, Oid::PBEWithMD5AndDESCBC}) {
            // These objects end with each pass, so their memory has been given back before the
            // leaks are counted.
            ZOVASNEncryptedPrivateKeyInfo encrypted;
            ZOVASNPrivateKeyInfo again(ASN_SECURE);
            Kry::getEncryptedPrivateKeyInfo(scheme, key_.privateInfo, viewOf(kPassword), encrypted, nullptr);
            Kry::getPrivateKeyInfo(encrypted, viewOf(kPassword), again, nullptr);
        }
        EXPECT_EQ(watch.leaks(), 0) << toHex(secret);
    }
}

TEST_F(EncryptedKeys, StaySecureInAStructureThatWasNotBuiltSo) {
    const std::string scalar(zov::asText(key_.privateInfo.privateKey.bytes().subspan(8, 16)));
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    // Sealed and read before the watch begins, so only the decryption is observed.
    ASSERT_EQ(readInto(encrypted, seal(Oid::PKCS5_PBES2)), 0);
    const HeapWatch watch(scalar);
    {
        // Built without ASN_SECURE, so getPrivateKeyInfo has to mark the structure itself before
        // the key goes into it.
        ZOVASNPrivateKeyInfo key;
        Kry::getPrivateKeyInfo(encrypted, viewOf(kPassword), key, nullptr);
        // The mark must also pass to an encoding made from the structure, as that holds the key
        // again.
        EXPECT_TRUE(ZOVASNUtility::getDEREncoding(key).isSensitiveData());
    }
    EXPECT_EQ(watch.leaks(), 0);
}

TEST(Pbkdf2WithParameters, AppendsWhatDescribesTheKey) {
    ZOVASNBuffer parameters;
    parameters.append("before");
    const auto derive = [&](long count, ZOVBuffer* iv, Oid::Type prf) {
        return Kry::generateKey_PBKDF2(viewOf("password"), count, viewOf("salt"), parameters, iv, prf,
                                       Oid::AES128CBCPAD, nullptr);
    };
    // Cut to 32 bits, this count would be 2 and the call would seem to work.
    EXPECT_ZOV_THROW(derive((1L << 32) + 2, nullptr, Oid::HMACWithSHA1DigestAlgorithm), ZOVASNException,
                     ASN_VALUE_OVERFLOW);
    EXPECT_ZOV_THROW(derive(2, nullptr, Oid::Unknown), ZOVASNException, ASN_INVALID_VALUE);

    // RFC 6070, the second vector. The DEFAULT function is left out.
    ZOVBuffer iv = bufferOf("my own");
    // AES-128 takes 16 bytes, so the key is the beginning of the published 20.
    EXPECT_EQ(bytesOf(derive(2, &iv, Oid::HMACWithSHA1DigestAlgorithm).getKeyBlob()),
              fromHex("ea6c014dc72d6f8ccd1ed92ace1d41f0"));
    // The text from before is kept and exactly one identifier follows it, so the two failed calls
    // above have added nothing. The IV is the one that was passed in.
    EXPECT_EQ(bytesOf(parameters),
              "before" + pbes2Parameters("salt", fromHex("020102 020120"), Oid::AES128CBCPAD, "my own"));
}

}  // namespace
