// The library's own record formats, and the helpers that fill them.

#include "support/der.h"
#include "support/expect.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/x509/keystructures.h>

namespace {

using namespace zovtest;

// The tests fill a record through its setters or a helper and compare its DER, as hex, with bytes
// written out by hand. They then read the record, a copy or a dump back, so that a lost, moved or
// defaulted field shows. Several getters are also called before their value is set, where an
// exception is expected.
std::string hexOf(const ZOVASNObject& object) { return toHex(derOf(object)); }

// Mask bit n becomes bit n of the BIT STRING, counted from the top of the first byte, and trailing
// zeros are dropped: 3 gives c0 with 6 unused bits. Bits above the seventh are ignored, so 129 is
// encoded and read back as 1.
TEST(KeyRecord, FlagsAreSevenNamedBits) {
    const std::pair<long, const char*> cases[] = {{3, "030206c0"}, {0, "030100"}, {127, "030201fe"}, {129, "03020780"}};
    ZOVASNKeyRecordFlags flags;
    for (const auto& [mask, hex] : cases) {
        long read = -1;
        ASSERT_EQ(flags.set_value(mask), 0);
        EXPECT_EQ(hexOf(flags), hex);
        EXPECT_EQ(flags.get_value(read), 0);
        EXPECT_EQ(read, mask & 127);
    }
}

TEST(KeyRecord, GettersFollowTheSelectedEntry) {
    const std::string certificate = readFile(pkitsPath("certs/GoodCACert.crt"));
    ZOVASNKeyRecord record;
    EXPECT_ZOV_THROW(record.getCertificate(), ZOVASNException, ASN_WRONG_TYPE, "");
    EXPECT_ZOV_THROW(ZOVASNUtility::getAsString(record.label), ZOVASNException, ASN_SELECTION_OUT_OF_RANGE);
    record.recordID.set_value(26L);
    record.recordFlags.set_value(ZOVASNKeyRecordFlags::TRUSTED);
    record.label.visibleString.set_value(zov::asBytes("label"));
    record.label.select(ZOVASNLabelString::VISIBLE_STRING);

    for (const auto entry : {ZOVASNKeyRecordEntry::CERTIFICATE, ZOVASNKeyRecordEntry::CERTIFICATE_WITH_PRIVATE_KEY}) {
        record.keyRecordEntry.select(entry);
        ZOVASNUtility::setDEREncoding(viewOf(certificate), record.getCertificate());
        // The getter gives null while the plain certificate entry is selected, so a key is set in
        // the second round alone.
        if (auto* key = record.getEncryptedPrivateKeyInfo()) {
            ZOVASNUtility::setDEREncoding(viewOf(fromHex("300a 300506032b0e03 040101")), *key);
        }
        ZOVASNKeyRecord copy;
        ZOVASNUtility::asncpy(copy, record);
        EXPECT_EQ(hexOf(copy.getCertificate()), toHex(certificate));
        EXPECT_EQ(copy.getEncryptedPrivateKeyInfo() == nullptr, entry == ZOVASNKeyRecordEntry::CERTIFICATE);
        EXPECT_EQ(ZOVASNUtility::getAsString(copy.label), "label");
        EXPECT_TRUE(hexOf(copy).ends_with("1a056c6162656c03020780"));
    }

    ZOVASNKeyPairRecord pending;
    // The last round left the certificate with a private key selected, and the copy takes that
    // choice over, so a key pair is the wrong type.
    ZOVASNUtility::asncpy(pending, record);
    EXPECT_ZOV_THROW(pending.getKeyPair(), ZOVASNException, ASN_WRONG_TYPE);
    std::ostringstream dump;
    record.dump(dump);
    EXPECT_TRUE(dump.str().starts_with("recordID:0x1a\nkeyRecordEntry:") && dump.str().ends_with("\nrecordID:0x1a\n"));
}

TEST(ProviderKeyRecord, TakesANameInAnyOfThreeForms) {
    const std::string name = "300c310a30080603550403130161";
    for (const std::string& given : {fromHex(name), std::string("/CN=a"), std::string("a")}) {
        const ZOVPKCS11ASNKeyRecord record("t", bufferOf("\x07"), 2048, bufferOf(given));
        // The 0x18 = 24 bytes are the id 07, the label "t", 2048 as 0800 and the 14 bytes of the
        // name. The id precedes the label here, unlike in the constructor.
        EXPECT_EQ(toHex(bytesOf(record.getBuffer())), "301804010704017402020800" + name);
    }
    ZOVPKCS11ASNKeyRecord record;
    EXPECT_ZOV_THROW(record.getBuffer(), ZOVASNException, ASN_VALUE_NOT_SET);
    // Text with a slash that is not at its start gives an empty name, not an error.
    record.setSubjectName(bufferOf("a/b"));
    EXPECT_EQ(toHex(bytesOf(record.getSubjectName())), "3000");
}

TEST(ProviderKeyRecord, CryptoApiRecordRoundTripsAndDumps) {
    const ZOVCAPIASNKeyRecord built("t", bufferOf("\x07"), 256, bufferOf("a"), bufferOf("/C=US/O=b"), ZOVBuffer());
    const ZOVCAPIASNKeyRecord read(built.getBuffer());
    EXPECT_EQ(bytesOf(read.getSerialNumber()), "\x01");
    std::ostringstream dump;
    read.dump(dump);
    EXPECT_EQ(dump.str(),
              "\n  TokenLabel: t\n  ObjectId  : \n07\n  KeySize   : 256\n  Subject   : CN=a\n  Issuer    : O=b,C=US");
}

TEST(ProviderKeyRecord, CngRecordNeedsOnlyItsLabel) {
    ZOVMSCNGASNKeyRecord record("full", ZOVBuffer(), 256, ZOVBuffer());
    EXPECT_EQ(toHex(bytesOf(record.getBuffer())), "300c0400040466756c6c02020100");
    EXPECT_EQ(ZOVMSCNGASNKeyRecord(record.getBuffer()).getLabel(), "full");

    // Both forms end as a name without parts, which leaves the optional field out.
    for (const std::string& emptyName : {fromHex("3000"), std::string("a/b")}) {
        record.setSubjectName(bufferOf(emptyName));
        EXPECT_EQ(toHex(bytesOf(record.getBuffer())), "300c0400040466756c6c02020100");
    }

    record.setSubjectName(bufferOf("a"));
    // A lone OCTET STRING is taken as the label, although the id comes first in the full form. The
    // new buffer also discards the name, id and size set before.
    record.setBuffer(bufferOf(fromHex("3003 04016b")));
    EXPECT_EQ(record.getLabel(), "k");
    EXPECT_TRUE(record.getSubjectName().empty());
    EXPECT_ZOV_THROW(record.getObjectId(), ZOVASNException, ASN_VALUE_NOT_SET);
    EXPECT_ZOV_THROW(record.getKeySize(), ZOVASNException, ASN_VALUE_NOT_SET);
}

// The raw bytes are split into two equal halves, and an odd last byte such as ee is ignored.
// 800000 gains a zero byte to stay positive, while 00007f shrinks to 7f.
TEST(ValueHelpers, RawEcdsaSignatureBecomesMinimalDer) {
    const std::pair<const char*, const char*> cases[] = {
        {"800000 00007f", "300902040080000002017f"},
        {"000000 0080ff ee", "300802010002030080ff"},
    };
    ZOVASNECDSASignature signature;
    for (const auto& [raw, der] : cases) {
        ZOVASNUtility::setASNECDSASignature(signature, bufferOf(fromHex(raw)));
        EXPECT_EQ(hexOf(signature), der);
    }
    EXPECT_THROW(ZOVASNUtility::setASNECDSASignature(signature, ZOVBuffer()), ZOVASNException);
}

TEST(ValueHelpers, ConvertBitsAndText) {
    ZOVASNBitString bits;
    ZOVASNOctetString octets;
    EXPECT_ZOV_THROW(ZOVASNUtility::convertBitString2OctetString(bits, octets), ZOVASNException, ASN_VALUE_NOT_SET);
    // Four of the 16 bits are unused. An octet string has no place for that count, so the way back
    // gives 0 unused bits.
    ZOVASNUtility::setDEREncoding(viewOf(fromHex("030304abc0")), bits);
    ZOVASNUtility::convertBitString2OctetString(bits, octets);
    ZOVASNUtility::convertOctetString2BitString(octets, bits);
    EXPECT_EQ(hexOf(bits), "030300abc0");

    ZOVASNUTF8String utf8;
    // A lone E9 is not valid UTF-8 and is taken as Latin-1, so both inputs give the same
    // character.
    for (const char* text : {"\xC3\xA9", "\xE9"}) {
        ZOVASNUtility::setUTF8String(utf8, text);
        EXPECT_EQ(hexOf(utf8), "0c02c3a9");
    }
    ZOVASNBMPString bmp;
    EXPECT_EQ(ZOVASNUtility::friendlyName(bmp, "a\xE9"), 0);
    EXPECT_EQ(hexOf(bmp), "1e04006100e9");
}

}  // namespace
