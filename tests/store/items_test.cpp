// Items and their containers.
#include "fixtures.h"

using namespace zovtest;

namespace {

// Its one extension spells out `critical FALSE`, which DER leaves out.
std::string certificateWithExplicitDefault() {
    // The same algorithm bytes serve in the signed part, in the key and beside the signature.
    const std::string algorithm = fromHex("300a 0608 2a8648ce3d040302");
    const std::string time = tlv(0x17, "250101000000Z");
    // The octets 010100 are the BOOLEAN FALSE written out. DER omits a value equal to its default,
    // so encoding this again gives a shorter extension, and a test can tell kept bytes from newly
    // encoded ones.
    const std::string extension = tlv(0x30, fromHex("0603 551d13 010100 0402 3000"));
    const std::string tbs = tlv(
        0x30, fromHex("a003 020102 020101") + algorithm + commonNameDer("a") + tlv(0x30, time + time) +
                  commonNameDer("a") + tlv(0x30, algorithm + fromHex("0302 0004")) + tlv(0xA3, tlv(0x30, extension)));
    // The signature is a bit string of one octet: enough to decode the certificate, and nothing
    // here verifies it.
    return tlv(0x30, tbs + algorithm + fromHex("0302 0001"));
}

TEST(StoreItems, LabelsLoseTrailingZerosAndMustBeUtf8Strings) {
    const std::string longText(200, 'x');
    // Each pair is the label as given and the text expected back. Zeros go only from the end, so
    // 61 00 62 00 00 becomes 61 00 62. The 200 characters need a long-form length, while the last
    // case uses the long form for a length of 1, which is accepted.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {tlv(0x0C, ""), ""},
        {tlv(0x0C, "caf\xC3\xA9"), "caf\xC3\xA9"},
        {tlv(0x0C, fromHex("61 00 62 00 00")), fromHex("61 00 62")},
        {tlv(0x0C, longText), longText},
        {fromHex("0c8101 61"), "a"},
    };
    for (const auto& [der, text] : cases) {
        const ZOVKeyItem item(ZOVKRYKey(), bufferOf(der));
        EXPECT_EQ(item.getLabelAsString().view(), text);
        // No label stays no bytes, whereas an encoded empty string stays 0c 00. The others come
        // back with the trimmed text and the shortest length, so 0c 81 01 61 returns as 0c 01 61.
        EXPECT_EQ(bytesOf(item.getLabelDER()), der.empty() ? "" : tlv(0x0C, text));
    }
    // These are bytes without a UTF8String tag, a string of another type, and a length of 5 with a
    // single octet behind it.
    for (const std::string& bad : {std::string("bare text"), tlv(0x13, "printable"), fromHex("0c05 61")}) {
        EXPECT_THROW(ZOVKeyItem(ZOVKRYKey(), bufferOf(bad)), ZOVASNException);
    }

    // setLabel must trim as the constructor does: 61 00 goes in and "a" comes out.
    ZOVKeyItem item;
    ZOVASNUTF8String label;
    label.set_value_UTF8(viewOf(fromHex("6100")));
    item.setLabel(label);
    item.getLabel(label);
    EXPECT_EQ(derOf(label), tlv(0x0C, "a"));
}

TEST(StoreItems, CertificateKeepsItsSignedBytesUntilItIsChanged) {
    const std::string received = certificateWithExplicitDefault();
    ZOVASNx509Certificate certificate;
    ASSERT_EQ(readInto(certificate, received), 0);
    // The test depends on this difference; if both encodings were equal, the checks below could
    // not tell which one the item kept.
    ASSERT_NE(derOf(certificate), received);

    const ZOVCertItem item(certificate, ZOVBuffer());
    EXPECT_EQ(bytesOf(item.getCertificateDER()), received);
    // The received bytes travel with the decoded certificate, so an item made from another item's
    // certificate has them too.
    EXPECT_EQ(bytesOf(ZOVCertItem(*item.getCertificate(), ZOVBuffer()).getCertificateDER()), received);

    // After a change the received bytes no longer describe the certificate, so a new item must
    // hold a fresh encoding.
    certificate.tbsCertificate.serialNumber.set_value(2);
    EXPECT_EQ(bytesOf(ZOVCertItem(certificate, ZOVBuffer()).getCertificateDER()), derOf(certificate));
}

// The element again with its length in four octets, which BER allows and DER does not.
std::string withLongLength(std::string_view element) {
    // With the top bit set, the low seven bits of the second octet count the length octets that
    // follow: 30 82 01 00 has a header of 4 octets, 30 05 one of 2. The element must have a tag of
    // one octet.
    const std::size_t header = element[1] & 0x80 ? 2 + (element[1] & 0x7F) : 2;
    const std::size_t length = element.size() - header;
    // The octet 84 announces four length octets. A length of 256 is then written 00 00 01 00,
    // since each cast keeps the low eight bits of the shifted value.
    std::string out{element[0], '\x84'};
    for (const int shift : {24, 16, 8, 0}) out += static_cast<char>(length >> shift);
    return out.append(element.substr(header));
}

TEST(StoreItems, CrlKeepsItsSignedBytesUntilItIsChanged) {
    const TempDir dir;
    // Two leaves give two entries, whose order can be swapped further down.
    const Identity ca = makeCa(), leaf = makeLeaf(ca), other = makeLeaf(ca);
    dir.write("ca.pem", ca.pem());
    // Extensions whose `critical FALSE` is spelled out, which DER leaves out, and signed so.
    const std::string crlNumber = tlv(0x30, fromHex("0603 551d14 010100 0403 020101"));
    const std::string reason = tlv(0x30, fromHex("0603 551d15 010100 0403 0a0101"));
    ZOVASNCertificateList plain;
    ASSERT_EQ(readInto(plain, crlBy(ca, {.entries = entryFor(leaf) + entryFor(other)})), 0);
    // The departure from DER sits in a different place each time: in the list's extensions, in
    // those of an entry as well, and in the length of the signed part itself.
    const std::string cases[] = {
        crlBy(ca, {.extensions = crlNumber}),
        crlBy(ca, {.entries = entryFor(leaf) + entryFor(other, reason), .extensions = crlNumber}),
        signedBy(ca, withLongLength(derOf(plain.tbsCertList)), plain.signatureAlgorithm),
    };
    // openssl checks the signature over the bytes that the item hands out, so a single re-encoded
    // octet would fail. Its verdict goes to the error stream, hence the redirection.
    const auto verifies = [&](const ZOVCrlItem& item) {
        dir.write("crl.der", bytesOf(item.getCrlDER()));
        return dir.run("openssl crl -inform DER -in crl.der -CAfile ca.pem -noout 2>&1") == "verify OK\n";
    };
    for (const std::string& received : cases) {
        // The pointer difference is the index of the case, 0 to 2.
        SCOPED_TRACE(&received - cases);
        ZOVASNCertificateList crl;
        ASSERT_EQ(readInto(crl, received), 0);
        ASSERT_NE(derOf(crl), received);

        const ZOVCrlItem item(crl, ZOVBuffer());
        EXPECT_EQ(bytesOf(item.getCrlDER()), received);
        EXPECT_TRUE(verifies(item));
        ZOVASNCertificateList again;
        // Getting the list out of one item and putting it into the next must not lose the received
        // bytes.
        item.getCrl(again);
        EXPECT_EQ(bytesOf(ZOVCrlItem(again, ZOVBuffer()).getCrlDER()), received);

        // With one field moved by an hour the item must give the new encoding, which the old
        // signature no longer fits.
        crl.tbsCertList.thisUpdate.add_hours(-1);
        const ZOVCrlItem changed(crl, ZOVBuffer());
        EXPECT_EQ(bytesOf(changed.getCrlDER()), derOf(crl));
        EXPECT_FALSE(verifies(changed));
    }

    // Entries of the same length in another order, which would fit between the bytes that surround them.
    ZOVASNCertificateList crl;
    // This is the case with two entries of which one carries a reason, so swapping them changes
    // the bytes but not their number.
    ASSERT_EQ(readInto(crl, cases[1]), 0);
    crl.tbsCertList.revokedCertificates.set_value(viewOf(entryFor(other, reason) + entryFor(leaf)));
    EXPECT_EQ(bytesOf(ZOVCrlItem(crl, ZOVBuffer()).getCrlDER()), derOf(crl));
}

// Lending the entries writable is the one change that the bytes as read survive, since they take the entries as they
// stand; a new value of the entries, before or after a lending, and a change elsewhere after one, leave DER.
TEST(StoreItems, CrlEntriesLentOutKeepTheSignedBytesUntilAnythingChanges) {
    const Identity ca = makeCa(), leaf = makeLeaf(ca), other = makeLeaf(ca);
    const std::string reason = tlv(0x30, fromHex("0603 551d15 010100 0403 0a0101"));
    const std::string received = crlBy(ca, {.entries = entryFor(leaf) + entryFor(other, reason),
                                            .extensions = tlv(0x30, fromHex("0603 551d14 010100 0403 020101"))});
    // Of the same length, so that they would fit between the bytes that surround the entries.
    const std::string reordered = entryFor(other, reason) + entryFor(leaf);
    using Crl = ZOVASNCertificateList;
    // Asking for a non-const pointer lends out the octets for writing, though nothing is written
    // here. The ASSERT leaves only the lambda, not the test.
    const auto lend = [](Crl& crl) {
        unsigned char* octets = nullptr;
        unsigned int length = 0;
        ASSERT_EQ(crl.tbsCertList.revokedCertificates.get_value(octets, length), 0);
    };
    const auto replace = [&](Crl& crl) { crl.tbsCertList.revokedCertificates.set_value(viewOf(reordered)); };
    // Decoding takes the outer SEQUENCE header with the entries, while set_value above takes the
    // entries alone.
    const auto readAgain = [&](Crl& crl) {
        ASSERT_EQ(readInto(crl.tbsCertList.revokedCertificates, tlv(0x30, reordered)), 0);
    };
    // keepsReceived tells which bytes an item made after the change must hold: the received ones,
    // or the list's current DER.
    const struct {
        const char* road;
        std::function<void(Crl&)> change;
        bool keepsReceived;
    } cases[] = {
        {"lent", lend, true},
        {"lent twice", [&](Crl& crl) { lend(crl), lend(crl); }, true},
        {"replaced, then lent", [&](Crl& crl) { replace(crl), lend(crl); }, false},
        {"lent, then replaced", [&](Crl& crl) { lend(crl), replace(crl); }, false},
        {"read again, then lent", [&](Crl& crl) { readAgain(crl), lend(crl); }, false},
        {"lent, then another field", [&](Crl& crl) { lend(crl), crl.tbsCertList.thisUpdate.add_hours(-1); }, false},
        {"another field, then lent", [&](Crl& crl) { crl.tbsCertList.thisUpdate.add_hours(-1), lend(crl); }, false},
        {"lent, then the signed part read again",
         [&](Crl& crl) {
             // The signed part is read back from its own DER, so its values stay equal but the
             // spelled-out FALSE is gone, and with it the claim to the received bytes.
             lend(crl);
             ASSERT_EQ(readInto(crl.tbsCertList, derOf(crl.tbsCertList)), 0);
         },
         false},
        {"lent, then the whole list read again",
         [&](Crl& crl) {
             // Reading the whole list starts afresh with the received bytes, so the earlier
             // lending no longer counts.
             lend(crl);
             ASSERT_EQ(readInto(crl, received), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        ZOVASNCertificateList crl;
        ASSERT_EQ(readInto(crl, received), 0);
        // Encoding the list before the change also shows that derOf alone does not make it drop
        // the received bytes.
        ASSERT_NE(derOf(crl), received);
        c.change(crl);
        EXPECT_EQ(bytesOf(ZOVCrlItem(crl, ZOVBuffer()).getCrlDER()), c.keepsReceived ? received : derOf(crl)) << c.road;
    }

    // A write through the lent pointer shows in the bytes handed on, which still keep everything else as read.
    ZOVASNCertificateList crl;
    ASSERT_EQ(readInto(crl, received), 0);
    unsigned char* octets = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(crl.tbsCertList.revokedCertificates.get_value(octets, length), 0);
    // Finds where the lent octets lie in the received bytes, so that the same octet can be changed
    // in both.
    const std::size_t at = received.find(std::string(reinterpret_cast<const char*>(octets), length));
    ASSERT_NE(at, std::string::npos);
    // The last octet belongs to the value of the reason extension and goes from 01 to 00. No tag
    // or length changes, so the list still decodes.
    octets[length - 1] ^= 1;
    std::string written = received;
    written[at + length - 1] ^= 1;
    const std::string handedOn = bytesOf(ZOVCrlItem(crl, ZOVBuffer()).getCrlDER());
    // Up to the end of the entries the bytes must match exactly; the rest is compared by value
    // below, after decoding.
    EXPECT_EQ(handedOn.substr(0, at + length), written.substr(0, at + length));
    ZOVASNCertificateList back;
    ASSERT_EQ(readInto(back, handedOn), 0);
    EXPECT_EQ(derOf(back), derOf(crl));
}

TEST(StoreItems, CopiesShareNoDecodedCertificate) {
    const ZOVCertItem item = pkitsItem("GoodCACert");
    const auto decoded = item.getCertificate();
    // The item decodes once and hands out the same object again, so callers share it.
    EXPECT_EQ(item.getCertificate().get(), decoded.get());
    // Changes the object that the item shares out. The item's DER stays as it was, and a copy must
    // decode from that and not take over the changed object.
    decoded->tbsCertificate.serialNumber.set_value(99);
    EXPECT_EQ(derOf(*ZOVCertItem(item).getCertificate()), bytesOf(item.getCertificateDER()));

    ZOVCertItem other = pkitsItem("TrustAnchorRootCertificate");
    // Makes the target decode its own certificate first, so that an assignment which left that
    // object in place would be noticed.
    other.getCertificate();
    other = item;
    EXPECT_EQ(derOf(*other.getCertificate()), bytesOf(item.getCertificateDER()));

    // No bytes at all give a null pointer, whereas bytes that do not decode throw.
    EXPECT_FALSE(ZOVCertItem(ZOVBuffer(), ZOVBuffer()).getCertificate());
    EXPECT_THROW(ZOVCertItem(bufferOf("rubbish"), ZOVBuffer()).getCertificate(), ZOVASNException);
}

TEST(StoreItems, PairHandsOutItsPartsUnderItsOwnLabelAndMarks) {
    // The key's algorithm is one that the library does not know.
    const std::string clearDer = fromHex("300e 020100 3005 06032a0304 0402 0102");
    const std::string encryptedDer = fromHex("300b 3005 06032a0305 0402 0304");
    ZOVASNPrivateKeyInfo clear(ASN_SECURE);
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    ASSERT_EQ(readInto(clear, clearDer), 0);
    ASSERT_EQ(readInto(encrypted, encryptedDer), 0);
    // The key item holds the clear and the encrypted form side by side, with unrelated contents,
    // so a mix-up of the two would show.
    const ZOVKeyItem key(clear, encrypted, labelDer("key"));
    // Without a label of its own the pair takes the certificate's, not the key's.
    EXPECT_EQ(ZOVKeyCertItem(key, pkitsItem("GoodCACert")).getLabelAsString(), "GoodCACert");

    ZOVKeyCertItem pair(key, pkitsItem("GoodCACert"), labelDer("pair"));
    EXPECT_TRUE(pair.isTrusted() && !pair.isDefault());
    // Both marks are turned round from their starting values, so the parts cannot match by having
    // kept their own.
    pair.setTrusted(false);
    pair.setDefault(true);
    const auto isAsPair = [](const ZOVStoreItem& part) {
        return part.getLabelAsString() == "pair" && !part.isTrusted() && part.isDefault();
    };
    EXPECT_TRUE(isAsPair(pair.getCertItem()));
    EXPECT_TRUE(isAsPair(pair.getKeyItem()));

    // The copy is taken before the key is replaced. setKey drops the encrypted form from the pair,
    // and the copy must still have both.
    const ZOVKeyCertItem copy = pair;
    pair.setKey(ZOVKRYKey());
    EXPECT_ZOV_THROW(pair.getEncKeyInfo(encrypted), ZOVASNException, ASN_VALUE_NOT_SET);
    // Emptied first, so that the comparisons below can only succeed with what the copy fills in.
    clear.empty();
    encrypted.empty();
    copy.getKeyInfo(clear);
    copy.getEncKeyInfo(encrypted);
    EXPECT_EQ(derOf(clear), clearDer);
    EXPECT_EQ(derOf(encrypted), encryptedDer);

    const ZOVEncKeyCertItem sealed(ZOVEncKeyItem(encrypted, labelDer("key")), pkitsItem("GoodCACert"));
    EXPECT_EQ(sealed.getLabelAsString(), "GoodCACert");
    EXPECT_EQ(derOf(sealed.getEncKeyInfo()), encryptedDer);
    // The name of the pair's own class matches, but that of the key item inside it does not.
    EXPECT_TRUE(sealed.isKindOf("ZOVEncKeyCertItem") && !sealed.isKindOf("ZOVEncKeyItem"));
}

TEST(StoreItems, ContainerHandsOverWhatIsTakenOut) {
    ZOVKeyItemContainer items(ZOV_OWNER);
    // Null is refused on entry, so a null from pop_front can only mean that the container is
    // empty.
    EXPECT_FALSE(items.push_back(nullptr));
    EXPECT_EQ(items.pop_front(), nullptr);
    for (const char* label : {"a", "b", "c"}) items.push_back(new ZOVKeyItem(ZOVKRYKey(), labelDer(label)));
    // Three items have the indexes 0 to 2; one past the end gives null and removes nothing.
    EXPECT_EQ(items[3], nullptr);
    EXPECT_EQ(items.erase(3), nullptr);
    // A removed item belongs to the caller even when the container is an owner, so zov::owned
    // takes charge of it. Taking "b" and then "a" leaves only "c".
    EXPECT_EQ(zov::owned(items.erase(1))->getLabelAsString(), "b");
    EXPECT_EQ(zov::owned(items.pop_front())->getLabelAsString(), "a");
    ASSERT_EQ(items.size(), 1U);

    // The temporary container ends with this statement and must leave the item alive, since it
    // does not own it.
    ZOVKeyItemContainer(ZOV_NOT_OWNER).push_back(items[0]);
    EXPECT_EQ(items[0]->getLabelAsString(), "c");
}

}  // namespace
