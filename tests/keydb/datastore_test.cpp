// The key-database store, its records and its data sources, over the real back end.
#include "support/expect.h"
#include "support/forging.h"
#include "support/genpkey.h"
#include "support/keydb.h"
#include "support/names.h"
#include "support/own_process.h"
#include "support/trace.h"

#include <zov/keydb/zovdbdatasource.h>
#include <zov/keydb/zovdbutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/runtime/zovvebglobal.h>

#include <set>

namespace {

using namespace zovtest;
using namespace zovtest::keydb;
using namespace std::string_literals;
using Store = ZOVDataStore;

constexpr char kIncompatible[] = "The iterator is not compatible with the function";

class KeyDbStore : public testing::Test {
protected:
    // Declared before the store, which writes into it, so that it is still there when the store is
    // destroyed.
    ZOVString image;
    ZOVDBDataStore store = imageStore(image, kCreateDatabase);
    const Identity ca = makeCa();
    const ZOVPasswordEncryptor first = passwordOf("first password");
    const ZOVPasswordEncryptor second = passwordOf("second password");
};

// Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
std::string nameOfFile(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Expects the certificate under its file name as label, and looks it up through each key that can
// be taken from it.
void checkCertificate(const Store& store, const std::string& path) {
    SCOPED_TRACE(path);
    const std::string der = readFile(path), label = nameOfFile(path);
    ZOVASNx509Certificate certificate;
    ASSERT_EQ(readInto(certificate, der), 0);
    const ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
    ZOVASNIssuerAndSerialNumber id;
    ZOVASNUtility::getIssuerAndSerialNumber(tbs.issuer, tbs.serialNumber, id);
    // Four unique indexes, and each must give the bytes of the file, not just an equivalent
    // certificate.
    for (const auto& item : {byLabel(store, Store::CERT_INDEX_LABEL, label),
                             own(store.getItem(Store::CERT_INDEX_SIGNATURE, certificate.signatureValue)),
                             own(store.getItem(Store::CERT_INDEX_UNSIGNED_CERTIFICATE, tbs)),
                             own(store.getItem(Store::CERT_INDEX_ISSUER_AND_SERIAL_NUMBER, id))}) {
        EXPECT_TRUE(item && bytesOf(item->getCertificateDER()) == der);
    }
    // Other certificates may share the subject or the key, so the label has to be among the
    // results but need not be alone.
    EXPECT_NE(labelsOf(store, Store::CERT_INDEX_SUBJECT_NAME, tbs.subject).find(label), std::string::npos);
    EXPECT_NE(labelsOf(store, Store::CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, tbs.subjectPublicKeyInfo).find(label),
              std::string::npos);
}

void checkCrl(const Store& store, const std::string& path) {
    SCOPED_TRACE(path);
    const std::string der = readFile(path), label = nameOfFile(path);
    ZOVASNCertificateList crl;
    ASSERT_EQ(readInto(crl, der), 0);
    for (const auto& item : {byLabel(store, Store::CRL_INDEX_LABEL, label),
                             own(store.getItem(Store::CRL_INDEX_SIGNATURE, crl.signatureValue)),
                             own(store.getItem(Store::CRL_INDEX_UNSIGNED_CRL, crl.tbsCertList))}) {
        EXPECT_TRUE(item && bytesOf(item->getCrlDER()) == der);
    }
    EXPECT_NE(labelsOf(store, Store::CRL_INDEX_ISSUER_NAME, crl.tbsCertList.issuer).find(label), std::string::npos);
}

// A few files of the suite are copies of others.
std::vector<std::string> distinctPkitsFiles(std::string_view folder) {
    std::vector<std::string> paths = listFiles(pkitsPath(folder));
    std::set<std::string> seen;
    // insert() reports false for contents seen before, so the first path of each group of copies
    // stays. The store would refuse the others, as it takes a certificate or CRL once.
    std::erase_if(paths, [&](const std::string& path) { return !seen.insert(readFile(path)).second; });
    return paths;
}

TEST(KeyDbPkits, EveryIndexFindsEverythingInANewProcess) {
    const auto certificates = distinctPkitsFiles("certs"), crls = distinctPkitsFiles("crls");
    // Guards against a missing or partial suite, with which the loops below would pass without
    // checking much.
    ASSERT_GT(certificates.size(), 400U);
    ASSERT_GT(crls.size(), 170U);
    // The test runs twice. The first run finds no variable, fills the database and starts a new
    // process with the variable set; that one takes this branch and reads what is in the file.
    if (const char* const path = getenv("ZOVTEST_DATABASE")) {
        const ZOVDBDataStore store = databaseStore(path);
        std::string inOrder;
        for (const std::string& file : certificates) {
            checkCertificate(store, file);
            inOrder += nameOfFile(file) + " ";
        }
        for (const std::string& file : crls) checkCrl(store, file);
        // The full list comes in the order of insertion, which is the order of the files.
        EXPECT_EQ(labelsOf(store, Store::CERT_INDEX_ALL), inOrder);
        EXPECT_EQ(store.getItemCount(Store::CRL_INDEX_ALL, ZOVASNNull()), crls.size());
        return;
    }
    const TempDir dir;
    ZOVDBDataStore store = databaseStore(dir / "pkits.kdb", kCreateDatabase);
    // One transaction around all insertions. It must be committed before the other process starts,
    // or that one would not see them.
    store.getdbManager()->begin();
    for (const std::string& file : certificates) {
        EXPECT_NO_THROW(store.insertItem(ZOVCertItem(bufferOf(readFile(file)), labelDer(nameOfFile(file))))) << file;
    }
    for (const std::string& file : crls) {
        EXPECT_NO_THROW(store.insertItem(ZOVCrlItem(bufferOf(readFile(file)), labelDer(nameOfFile(file))))) << file;
    }
    store.getdbManager()->commit();
    // The slash binds tighter than the plus, so the path is joined first and then put behind the
    // variable's name.
    runInNewProcess("ZOVTEST_DATABASE=" + dir / "pkits.kdb");
}

TEST_F(KeyDbStore, ClashesGiveTheirCodesAndChangeNothing) {
    const ZOVKRYKeyPair keys = makeKeys();
    // Shared by two requests below, so that they clash by key while their subjects differ.
    const auto crl = makeCrl(ca);
    // Uniqueness is per table.
    store.insertItem(certItem(ca, "taken"));
    store.insertItem(requestItem("taken", "CN=one", keys));
    store.insertItem(ZOVCrlItem(*crl, labelDer("taken")));
    // A copy of the whole database, against which the refused insertions are measured.
    const ZOVString before = image;

    const auto refused = [&](const auto& item, int code) {
        EXPECT_ZOV_THROW(store.insertItem(item), ZOVDBException, code);
    };
    // Differs from the name of `ca` in case and spacing alone. Names are compared without regard
    // to these, which the clash by issuer and serial number below depends on.
    const Identity other = makeCa("CN=TEST  ca");
    // The label was taken by a plain certificate: pairs and certificates share one table.
    refused(pairItem(other, "taken"), 574021);
    refused(pairItem(ca, "free"), 574022);
    // `ca` now has the signature of `other`, so the full certificate is new to the store but its
    // unsigned part is not, and the code changes from 574022 to 574023.
    ZOVASNUtility::asncpy(ca.certificate->signatureValue, other.certificate->signatureValue);
    refused(certItem(ca, "free"), 574023);
    // With the serial number of `ca`, `other` matches a stored certificate in issuer and serial
    // number and in nothing else that is unique.
    ZOVASNUtility::asncpy(other.certificate->tbsCertificate.serialNumber, ca.tbs().serialNumber);
    refused(certItem(other, "free"), 574024);
    refused(requestItem("taken"), 574021);
    // Another label and another subject, but the key of the stored request.
    refused(requestItem("free", "CN=two", keys), 574025);
    refused(ZOVCrlItem(*makeCrl(other), labelDer("taken")), 574021);
    refused(ZOVCrlItem(*crl, labelDer("free")), 574022);
    // The same step as for the certificate: a new signature over an unsigned part that is already
    // stored.
    ZOVASNUtility::asncpy(crl->signatureValue, other.certificate->signatureValue);
    refused(ZOVCrlItem(*crl, labelDer("free")), 574026);
    EXPECT_TRUE(image == before);
}

TEST_F(KeyDbStore, KeysFromOpensslComeBackAndSign) {
    for (const std::string algorithm : {"RSA -pkeyopt rsa_keygen_bits:2048", "EC -pkeyopt group:P-384", "DSA"}) {
        const GenpkeyPair pair(algorithm);
        // A self-signed certificate for the generated key, so that the two belong together as a
        // pair.
        const ZOVCertItem certificate(
            bufferOf(pair.dir.run("openssl req -x509 -new -key key -subj /CN=signer -outform DER")),
            labelDer(algorithm));
        // The key brings no label of its own; the pair is found below under that of the
        // certificate.
        store.insertItem(ZOVKeyCertItem(ZOVKeyItem(pair.privateKey, ZOVBuffer()), certificate));

        // Opens a second store on the image, so the key is decrypted from what was written and not
        // taken from the first store.
        const auto item = byLabel(imageStore(image), Store::KEYCERT_INDEX_LABEL, algorithm);
        ASSERT_TRUE(item) << algorithm;
        EXPECT_EQ(bytesOf(item->getKey().getKeyBlob()), pair.privateDer);
        ZOVASNBitString signature;
        // The algorithm comes from the certificate. It has to use SHA-256, because the
        // verification below hashes with that.
        ZOVKRYUtility::signData(item->getKey(), item->getCertificate()->signatureAlgorithm, viewOf("text"), signature,
                                nullptr);
        pair.dir.write("signature", bytesOf(ZOVKRYUtility::convertBitString(signature)));
        // openssl checks with its own public key file, which ties the signature to the generated
        // key without help from the library.
        pair.dir.run("printf text | openssl dgst -sha256 -verify pub -signature signature");
    }
}

TEST_F(KeyDbStore, ARequestIssuedByOpensslBecomesOnePair) {
    const ZOVKRYKeyPair keys = makeKeys();
    // Built from the unsigned part of the request, so there is no signature in it yet.
    const ZOVKeyCertReqItem unsignedItem(ZOVKeyItem(keys.getPrivateKey(), ZOVBuffer()),
                                         makeRequest("CN=pending", {}, keys)->certificationRequestInfo,
                                         labelDer("pending"));
    store.insertItem(unsignedItem);
    ZOVASNCertificationRequest request;
    // Without a signature there is no complete request to hand out. The stored item gives one, so
    // the insertion has signed it with the key.
    EXPECT_ZOV_THROW(unsignedItem.getCertificationRequest(request), ZOVASNException, ASN_VALUE_NOT_SET);
    const auto stored = byLabel(store, Store::KEYCERTREQ_INDEX_LABEL, "pending");
    ASSERT_TRUE(stored);
    stored->getCertificationRequest(request);
    // The subject is found in spite of the different case.
    EXPECT_EQ(labelsOf(store, Store::KEYCERTREQ_INDEX_SUBJECT_NAME, *nameFromText("CN=PENDING")), "pending ");
    EXPECT_EQ(store.getItemCount(Store::KEYCERTREQ_INDEX_SUBJECT_NAME, *nameFromText("CN=other")), 0U);
    // A subject index needs a name to look for. Leaving it out is an error, not a match for
    // everything.
    EXPECT_ZOV_THROW(labelsOf(store, Store::KEYCERTREQ_INDEX_SUBJECT_NAME), ZOVDBException, 571002);

    const TempDir dir;
    dir.write("request", pemOf("CERTIFICATE REQUEST", derOf(request)));
    // Certificate and key go into one file, as openssl looks for the CA key there when no other is
    // named.
    dir.write("ca", ca.pem() + pemOf("PRIVATE KEY", ca.keyDer()));
    // openssl checks the signature of the request before it issues, so this step also proves that
    // the store signed properly.
    ZOVCertItem issued(bufferOf(dir.run("openssl x509 -req -in request -CA ca -set_serial 7 -outform DER")),
                       labelDer("issued"));
    issued.setTrusted(false);
    // Joins the key of the request with the issued certificate and counts as one change.
    EXPECT_EQ(store.updateItem(*stored, issued), 1);

    // The request is gone, and the certificate has not been stored on its own beside the pair.
    EXPECT_EQ(labelsOf(store, Store::KEYCERTREQ_INDEX_ALL) + labelsOf(store, Store::CERT_INDEX_ALL), "");
    const auto pair = byLabel(store, Store::KEYCERT_INDEX_LABEL, "issued");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->getKey().compare(keys.getPrivateKey()), 0);
    // The mark was set on the certificate item, and the pair has taken it over.
    EXPECT_FALSE(pair->isTrusted());
}

TEST_F(KeyDbStore, LabelsAndMarksComeBackAsGiven) {
    // Covers labels that differ in case alone, bytes that are not valid UTF-8, an empty one and
    // one with a quote. The two with a zero byte would clash as "a" if they were cut there; the s
    // suffix keeps that byte in the literal.
    for (const std::string& label :
         {"plain"s, "Plain"s, "Gr\xC3\xBC\xC3\x9F"s, "\xFF"s, "a\0b"s, "a\0c"s, ""s, "'; --"s}) {
        store.insertItem(certItem(makeLeaf(ca), label));
        const auto item = byLabel(store, Store::CERT_INDEX_LABEL, label);
        EXPECT_TRUE(item && item->getLabelAsString().view() == label) << label;
        // A certificate without a key is not offered as a pair, though both live in one table.
        EXPECT_FALSE(byLabel(store, Store::KEYCERT_INDEX_LABEL, label));
    }
    ZOVKeyCertItem pair = pairItem(ca, "pair");
    // Both marks are turned away from what a new item has, so that a store that dropped them would
    // be noticed.
    pair.setTrusted(false);
    pair.setDefault(true);
    store.insertItem(pair);
    const auto back = byLabel(store, Store::KEYCERT_INDEX_LABEL, "pair");
    EXPECT_TRUE(back && !back->isTrusted() && back->isDefault());
    EXPECT_FALSE(byLabel(store, Store::CERT_INDEX_LABEL, "pair"));
}

TEST_F(KeyDbStore, ACertificateThatWasNotSignedInDerKeepsItsBytes) {
    // An explicit version 1, which DER would leave out.
    std::string der = ca.der();
    // Five bytes are replaced by five, so the lengths around them stay right. If the pattern were
    // missing, replace() would throw.
    der.replace(der.find(fromHex("A003 020102")), 5, fromHex("A003 020100"));
    store.insertItem(ZOVCertItem(bufferOf(der), labelDer("odd")));
    const auto item = byLabel(store, Store::CERT_INDEX_LABEL, "odd");
    ASSERT_TRUE(item);
    EXPECT_EQ(bytesOf(item->getCertificateDER()), der);
    // The data source hands out parsed certificates instead of items. Building an item from one
    // must give the stored bytes too.
    const auto found = own(ZOVDBDataSource(*store.getdbManager()).getCACertificates(ca.tbs().subject));
    ASSERT_EQ(found->size(), 1U);
    EXPECT_EQ(bytesOf(ZOVCertItem(*found->front(), ZOVBuffer()).getCertificateDER()), der);
}

TEST_F(KeyDbStore, ACrlThatWasNotSignedInDerKeepsItsBytes) {
    const TempDir dir;
    dir.write("ca.pem", ca.pem());
    // A CRL number whose `critical FALSE` is spelled out, which DER would leave out.
    const std::string der = crlBy(
        ca, {.entries = entryFor(makeLeaf(ca)), .extensions = tlv(0x30, fromHex("0603 551d14 010100 0403 020101"))});
    store.insertItem(ZOVCrlItem(bufferOf(der), labelDer("odd")));
    const auto item = byLabel(store, Store::CRL_INDEX_LABEL, "odd");
    ASSERT_TRUE(item);
    EXPECT_EQ(bytesOf(item->getCrlDER()), der);
    dir.write("crl.der", bytesOf(item->getCrlDER()));
    // The signature covers the bytes as they were written, so "verify OK" would be lost if the CRL
    // were encoded anew. openssl reports on stderr, hence the redirection.
    EXPECT_EQ(dir.run("openssl crl -inform DER -in crl.der -CAfile ca.pem -noout 2>&1"), "verify OK\n");
    const auto found = own(ZOVDBDataSource(*store.getdbManager()).getCRLs(ca.tbs().subject));
    ASSERT_EQ(found->size(), 1U);
    EXPECT_EQ(bytesOf(ZOVCrlItem(*found->front(), ZOVBuffer()).getCrlDER()), der);
}

TEST_F(KeyDbStore, NamesMatchAsCompareSaysWhateverTheT61SwitchWas) {
    // Raw tags and contents, among them bytes that their string type does not allow and a value
    // that is no string at all. The s suffix keeps the zero bytes of the two-byte characters.
    const std::string values[] = {tlv(0x13, "Good CA"),
                                  tlv(0x0C, "  good   ca "),
                                  tlv(0x13, "GoodCA"),
                                  tlv(0x14, "GOOD CA"),
                                  tlv(0x0C, "Good\xC2\xAD CA"),
                                  tlv(0x1E, "\0g\0o\0o\0d\0 \0c\0a"s),
                                  tlv(0x13, "*.a_b@c"),
                                  tlv(0x0C, "*.A_B@C"),
                                  tlv(0x16, "*.a_b@c"),
                                  tlv(0x0C, "caf\xC3\xA9"),
                                  tlv(0x0C, "CAF\xC3\x89"),
                                  tlv(0x14,
                                      "caf\xC2"
                                      "e"),
                                  tlv(0x14, "caf\xE9"),
                                  tlv(0x13, "caf\xE9"),
                                  tlv(0x13, "CAF\xC9"),
                                  tlv(0x02, "\1"),
                                  tlv(0x0C, "\xE6\x97\xA5"),
                                  tlv(0x1E, "\x65\xE5"),
                                  tlv(0x0C, "\xFF")};
    std::vector<std::unique_ptr<ZOVASNx500Name>> names;
    for (const std::string& value : values) {
        // A name with a single common name: SEQUENCE, SET, SEQUENCE, then the identifier and the
        // value.
        names.push_back(nameFromDer(tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603 550403") + value)))));
        const Identity leaf = makeLeaf(ca);
        ZOVASNUtility::asncpy(leaf.certificate->tbsCertificate.subject, *names.back());
        // The label is the position in `names`, counted from 0, which ties a search result to its
        // value.
        store.insertItem(certItem(leaf, std::to_string(names.size() - 1)));
    }
    const bool original = ZOVVEBGlobal::treatT61asLatin1();
    // The original setting comes last, so the switch is left as it was found.
    for (const bool latin1 : {!original, original}) {
        ZOVVEBGlobal::setT61asLatin1(latin1);
        for (const auto& key : names) {
            // Worked out with compare() under the current setting, while the certificates were
            // stored once under the original one. What the search finds must therefore not depend
            // on the setting at the time of storing.
            std::string expected;
            for (size_t i = 0; i < names.size(); ++i) {
                if (ZOVASNx500Name::compare(*key, *names[i]) == 0) expected += std::to_string(i) + " ";
            }
            EXPECT_EQ(labelsOf(store, Store::CERT_INDEX_SUBJECT_NAME, *key), expected) << toHex(derOf(*key));
        }
    }
}

TEST_F(KeyDbStore, AWrongKeyIsNullForOneItemAndAnErrorForMany) {
    store.insertItem(certItem(ca, "ca"));
    // A name where a label or signature is expected gives null, the same answer as for an item
    // that is not there.
    EXPECT_FALSE(own(store.getItem(Store::CERT_INDEX_LABEL, ca.tbs().subject)));
    EXPECT_FALSE(own(store.getItem(Store::CERT_INDEX_SIGNATURE, ca.tbs().subject)));
    EXPECT_FALSE(own(store.getItem(Store::CertUniqueIndex{9}, ca.tbs().subject)));
    // The calls for many items throw instead, as an empty list would look like a valid answer.
    EXPECT_ZOV_THROW(labelsOf(store, Store::CERT_INDEX_SUBJECT_NAME), ZOVDBException, 571002,
                     "asnObj type does not match index type - ZOVASNx500Name");
    EXPECT_ZOV_THROW(store.getItemCount(Store::CrlMultiIndex{2}, ca.tbs().subject), ZOVDBException, 571002);
}

TEST_F(KeyDbStore, AWalkSkipsWhatItCannotReadAndEndsForGood) {
    // Shares the database but encrypts with the second password, so `store` can see its records
    // without being able to decrypt their keys.
    ZOVDBDataStore confused(*store.getdbManager(), second, true);
    store.insertItem(pairItem(ca, "one"));
    confused.insertItem(pairItem(makeLeaf(ca), "unreadable"));
    // A certificate without a key, which the walk over pairs has to pass by as well.
    store.insertItem(certItem(makeLeaf(ca), "certificate"));
    store.insertItem(pairItem(makeLeaf(ca), "two"));

    // What is added meanwhile is not walked, or this would never end.
    std::string labels;
    const auto iterator = own(store.getKeyCertIterator());
    while (const auto item = own(store.getNextKeyCertItem(*iterator))) {
        labels += item->getLabelAsString().view();
        // Replaces the item with itself while the walk stands on it.
        EXPECT_EQ(store.updateItem(*item, *item), 1);
    }
    EXPECT_EQ(labels, "onetwo");
    // Still null after the end, although the updates have added records since the walk began.
    EXPECT_FALSE(own(store.getNextKeyCertItem(*iterator)));

    // The three ways to read differ: a walk skips the unreadable pair, a lookup gives null and a
    // list throws.
    EXPECT_FALSE(byLabel(store, Store::KEYCERT_INDEX_LABEL, "unreadable"));
    EXPECT_THROW(labelsOf(store, Store::KEYCERT_INDEX_ALL), ZOVException);
    const ZOVString before = image;
    // A change of password has to decrypt each stored key. One that it cannot read stops the
    // change, and the keys before it must not stay rewritten.
    EXPECT_THROW(store.setPassword(first, second), ZOVException);
    EXPECT_TRUE(image == before);
}

TEST_F(KeyDbStore, RefusesTheIteratorsOfOtherTablesAndStores) {
    const auto other = own(store.duplicate());
    // The last one is of the right kind but comes from a duplicate, and is refused too. Iterators
    // belong to the store object that made them.
    for (const auto& iterator : {own(store.getCrlIterator()), own(store.getKeyCertReqIterator()),
                                 own(store.getKeyIterator()), own(other->getCertIterator())}) {
        EXPECT_ZOV_THROW(store.getNextCertItem(*iterator), ZOVException, 571002, kIncompatible);
    }
    const ZOVDBManager& manager = *store.getdbManager();
    // The manager below the store checks the kind of its record iterators itself.
    EXPECT_ZOV_THROW(manager.getNextKeyRecord(*own(manager.getCRLRecordIterator())), ZOVException, 571002);
}

TEST_F(KeyDbStore, UpdatesAndDeletesGoBySignature) {
    // The old and the new item share a label, so the label cannot be what tells them apart.
    const ZOVCrlItem crl(*makeCrl(ca), labelDer("crl")), newerCrl(*makeCrl(ca, {&ca}), labelDer("crl"));
    const ZOVKeyCertReqItem request = requestItem("request"), newerRequest = requestItem("request");
    // Updating what is not stored changes nothing and does not insert the new item; the emptiness
    // check below depends on that.
    EXPECT_EQ(store.updateItem(crl, newerCrl), 0);
    // A key without a certificate or request has no place in the store, which reports 0 instead of
    // throwing.
    EXPECT_EQ(store.insertItem(ZOVKeyItem(ca.privateKey, labelDer("key"))), 0);
    const auto replaceAndDelete = [&](const auto& oldItem, const auto& newItem) {
        EXPECT_TRUE(store.isEmpty());
        store.insertItem(oldItem);
        EXPECT_FALSE(store.isEmpty());
        EXPECT_EQ(store.updateItem(oldItem, newItem), 1);
        // After the update the old item is no longer found, though the new one has its label.
        EXPECT_EQ(store.deleteItem(oldItem), 0);
        EXPECT_EQ(store.deleteItem(newItem), 1);
    };
    replaceAndDelete(crl, newerCrl);
    replaceAndDelete(request, newerRequest);
    replaceAndDelete(certItem(ca, "ca"), certItem(makeCa(), "ca"));
    store.insertItem(pairItem(ca, "pair"));
    // Deletes the pair by its certificate alone, key included, and in spite of the other label.
    EXPECT_EQ(store.deleteItem(certItem(ca, "another label")), 1);
    EXPECT_TRUE(store.isEmpty());
}

TEST_F(KeyDbStore, ARefusedUpdateKeepsTheOldKey) {
    const ZOVKeyCertReqItem request = requestItem("request");
    store.insertItem(pairItem(ca, "pair"));
    store.insertItem(certItem(makeLeaf(ca), "taken"));
    store.insertItem(request);
    // The second round runs inside a transaction of the caller. A refused update must undo its own
    // part there as well, because the commit that follows keeps whatever it left.
    for (const bool nested : {false, true}) {
        if (nested) store.getdbManager()->begin();
        // The new label belongs to another certificate, so the new record is refused. The old one
        // has to stay, or its private key would be lost.
        EXPECT_ZOV_THROW(store.updateItem(pairItem(ca, "pair"), pairItem(ca, "taken")), ZOVDBException, 574021);
        // The same for a request that is to become a pair: the key exists nowhere else in the
        // store.
        EXPECT_ZOV_THROW(store.updateItem(request, certItem(makeLeaf(ca), "taken")), ZOVDBException, 574021);
        if (nested) store.getdbManager()->commit();
        EXPECT_EQ(labelsOf(store, Store::KEYCERT_INDEX_ALL) + labelsOf(store, Store::KEYCERTREQ_INDEX_ALL),
                  "pair request ");
    }
}

TEST_F(KeyDbStore, EncryptedItemsKeepTheirMarks) {
    // Encrypts the key of `ca` before it reaches the store. The password must be the store's own,
    // as an item under "wrong" is refused below.
    const auto encryptedKey = [&](std::string_view password) {
        ZOVASNPrivateKeyInfo info(ASN_SECURE);
        ca.privateKey.getAsn(info);
        ZOVASNEncryptedPrivateKeyInfo encrypted;
        ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVASNOID::PKCS5_PBES2, info, viewOf(password), encrypted, nullptr);
        return ZOVEncKeyItem(encrypted, labelDer("request"));
    };
    ZOVEncKeyCertItem pair(encryptedKey("first password"), certItem(ca, "pair"));
    ZOVEncKeyCertReqItem request(encryptedKey("first password"), *makeRequest());
    // Inserted through the base class, so the store has to find out from the object which kind it
    // is.
    for (ZOVStoreItem* item : std::initializer_list<ZOVStoreItem*>{&pair, &request}) {
        item->setTrusted(false);
        EXPECT_EQ(store.insertItem(*item), 1);
    }
    EXPECT_FALSE(byLabel(store, Store::KEYCERT_INDEX_LABEL, "pair")->isTrusted());
    EXPECT_FALSE(byLabel(store, Store::KEYCERTREQ_INDEX_LABEL, "request")->isTrusted());
    EXPECT_THROW(store.insertItem(ZOVEncKeyCertItem(encryptedKey("wrong"), certItem(makeCa(), "x"))), ZOVException);

    const TraceCapture trace(ZOVTrace::DB, ZOVTrace::MESSAGE);
    // Returns 0 without a message: the one text expected below comes from the next call.
    EXPECT_EQ(store.insertItem(encryptedKey("first password")), 0);
    // This general call does not take a plain certificate, which goes in through the overload for
    // its own type. It traces the type and returns 0.
    EXPECT_EQ(store.insertItem(static_cast<const ZOVStoreItem&>(certItem(ca, "plain"))), 0);
    EXPECT_EQ(trace.texts(), std::vector{"Unknown ZOVStoreItem typeZOVCertItem"s});
}

TEST_F(KeyDbStore, ANewPasswordRewritesEveryKeyAndLocksOutStaleWriters) {
    const auto schemeOfPair = [](const Store& holder) {
        ZOVASNEncryptedPrivateKeyInfo encrypted;
        byLabel(holder, Store::KEYCERT_INDEX_LABEL, "pair")->getEncKeyInfo(encrypted);
        return ZOVASNOID::oid2Type(encrypted.encryptionAlgorithm.algorithm);
    };
    // A second store on the same database, which keeps the first password while the other store
    // changes it. With false it encrypts by the older scheme that is checked below.
    ZOVDBDataStore stale(*store.getdbManager(), first, false);
    stale.insertItem(pairItem(ca, "pair"));
    stale.insertItem(requestItem("request"));
    EXPECT_EQ(schemeOfPair(store), ZOVASNOID::PBEWithSHA1And3DESCBC_DEPRECATED);

    // The first argument must be the current password.
    EXPECT_ZOV_THROW(store.setPassword(second, second), ZOVDBException, 574016);
    // The change of password does not run inside a transaction that is already open.
    store.getdbManager()->begin();
    EXPECT_ZOV_THROW(store.setPassword(first, second), ZOVDBException, 574009);
    store.getdbManager()->rollback();
    store.setPassword(first, second);
    // The pair was written by the other store in the older scheme. Its key has been encrypted
    // anew, and in the scheme of the store that changed the password.
    EXPECT_EQ(schemeOfPair(store), ZOVASNOID::PKCS5_PBES2);
    EXPECT_EQ(labelsOf(imageStore(image, {"second password"}), Store::KEYCERTREQ_INDEX_ALL), "request ");
    // Connecting with the first password is now refused by the database itself.
    EXPECT_ZOV_THROW(connectImage(image), ZOVDBException, 574016);

    const ZOVKeyCertItem late = pairItem(makeLeaf(ca), "late");
    // A key written under the old password would be unreadable for the others, so the writer is
    // refused. Deleting, which needs no key, is refused as well.
    EXPECT_ZOV_THROW(stale.insertItem(late), ZOVDBException, 574016);
    EXPECT_ZOV_THROW(stale.deleteItem(certItem(ca, "pair")), ZOVDBException, 574016);
    store.setPassword(second, passwordOf(""));
    // The duplicate is made after the change and knows the current password, so it can bring back
    // the first one.
    own(store.duplicate())->setPassword(passwordOf(""), first);
    // The stale store works again without being reopened: its password is compared with the
    // database at each change, not once and for all.
    EXPECT_EQ(stale.insertItem(late), 1);
    EXPECT_EQ(labelsOf(stale, Store::KEYCERT_INDEX_ALL), "pair late ");
}

TEST_F(KeyDbStore, SourcesGiveOnlyWhatIsTrusted) {
    // Has the same subject as `ca`, so a search by that name finds both.
    const Identity intermediate = makeCa("CN=Test CA", &ca);
    ZOVCertItem untrusted = certItem(makeCa(), "untrusted");
    untrusted.setTrusted(false);
    store.insertItem(untrusted);
    store.insertItem(certItem(intermediate, "intermediate"));
    store.insertItem(pairItem(ca, "root"));
    store.insertItem(ZOVCrlItem(*makeCrl(ca), labelDer("crl")));

    // The duplicates are used after the temporary objects they were made from are gone.
    const auto source = own(ZOVDBDataSource(*store.getdbManager()).duplicate());
    const auto anchors = own(ZOVDBTrustPoints(*store.getdbManager()).duplicate());
    const auto dersOf = [](ZOVASNCertificateContainer* found) {
        std::string all;
        // Takes the list over and empties it from the front, until pop_front() gives null.
        for (const auto list = own(found); const auto certificate = own(list->pop_front());) all += derOf(*certificate);
        return all;
    };
    const ZOVASNx500Name& name = ca.tbs().subject;
    // The untrusted certificate has the same subject but is left out; the other two come in the
    // order of insertion.
    EXPECT_EQ(dersOf(source->getUserCertificates(name)), intermediate.der() + ca.der());
    EXPECT_EQ(dersOf(source->getCACertificates(*nameFromText("CN=other"))), "");
    // The intermediate is trusted and bears the same name as its issuer, yet it is no trust point.
    // Just the self-signed certificate is one.
    EXPECT_EQ(dersOf(anchors->getCACertificates(name)), ca.der());
    EXPECT_EQ(dersOf(anchors->getUserCertificates(name)), "");
    // The source offers the CRL for authorities as well, while the trust points hold no CRLs.
    EXPECT_EQ(own(source->getARLs(name))->size(), 1U);
    EXPECT_EQ(own(anchors->getCRLs(name))->size(), 0U);
}

TEST(KeyDbUtility, WritersResetTheRecordAndReadersCheckItsEntry) {
    const Identity ca = makeCa();
    ZOVASNKeyRecord record;
    ZOVDBUtility::buildASNRecord(pairItem(ca, "pair"), record, bufferOf("password"), true);
    // The record holds a pair, so reading it as a certificate fails on the selected alternative.
    EXPECT_ZOV_THROW(ZOVDBUtility::buildCertItem(record), ZOVASNException, ASN_SELECTION_OUT_OF_RANGE, "");
    // The largest 32-bit value must survive the way there and back, without turning negative.
    ZOVDBUtility::recordIDToASN(4294967295U, record.recordID);
    EXPECT_EQ(ZOVDBUtility::asnToRecordID(record.recordID), 4294967295U);
    // Fills a field that the certificate item does not set, so that a leftover would show in the
    // encoding below.
    ASSERT_EQ(readInto(record.userFields, fromHex("3007 3005 06012A 0500")), 0);

    ZOVCertItem item = certItem(ca, "ca");
    item.setDefault(true);
    // Writes into the used record. The number is back to 0 and the user fields are gone. The final
    // bit string has 6 unused bits, so C0 leaves two bits, both set: a new item is trusted, and
    // this one was made the default.
    EXPECT_EQ(toHex(derOf(ZOVDBUtility::buildASNRecord(item, record))),
              toHex(tlv(0x30, fromHex("020100") + tlv(0xA1, ca.der()) + tlv(0x1A, "ca") + fromHex("030206C0"))));
    // The mark is in the record, but a certificate without a key does not report itself as
    // default.
    EXPECT_FALSE(ZOVDBUtility::buildCertItem(record).isDefault());
}

TEST(KeyDbUtility, ADefaultLabelIsTwoRandomNumbers) {
    struct FixedRandom : ZOVKRYRandomDataGenAlgorithm {
        // Eight bytes whatever length is asked for: FFFFFFFE is 4294967294 and 00000100 is 256.
        ZOVBuffer generateRandomData(unsigned long) override { return bufferOf(fromHex("FFFFFFFE 00000100")); }
        void reservedOperation() override {}
    };
    struct Factory : QuickFactory {
        FixedRandom* make_Default_RandomDataGenAlgorithm(const ZOVASNCBuffer*) const override {
            return new FixedRandom;
        }
    } factory;
    ZOVASNLabelString label;
    ZOVDBUtility::setDefaultLabel(label, &factory);
    // The two numbers are read as unsigned with the high byte first, and written in decimal one
    // after the other, with no separator or padding.
    EXPECT_EQ(derOf(label), tlv(0x1A, "4294967294256"));
}

}  // namespace
