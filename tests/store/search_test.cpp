// What stores inherit and share: the algorithm factory, and searching by index.
#include "fixtures.h"
#include "support/test_provider.h"

#include <zov/pkcs/pkcs7content.h>
#include <zov/x509/crl.h>

using namespace zovtest;
using Store = ZOVDataStore;

namespace {

// Searches stores by index and checks which entry comes back, how many match and which keys are
// refused. The helper turns a result into its label, or into "nothing", so that one string
// comparison covers both a hit on the right entry and a miss. The stores are filled from test
// certificates, CRLs and a request whose names and keys partly coincide, which tells a match on
// one field from a match on another. The factory test stands apart and is about ownership.
template <class Index>
std::string found(const Store& store, Index index, const ZOVASNObject& key) {
    const auto item = zov::owned(store.getItem(index, key));
    // The returned string is built before the temporary label and the item are destroyed, so the
    // pointer from c_str() does not outlive its text.
    return item ? item->getLabelAsString().c_str() : "nothing";
}

TEST(DataStore, HasTheDefaultFactoryUntilItIsGivenOne) {
    {
        ListStore store;
        EXPECT_EQ(store.getAlgorithmFactory(), ZOVKRYUtility::getDefaultAlgorithmFactory());
        store.setAlgorithmFactory(new TestProvider("adopted"));
        EXPECT_ZOV_THROW(store.setAlgorithmFactory(nullptr), ZOVException, ZOV_ERR_INVALID_DATA);
        using Shared = ZOVSharedPtr<const ZOVKRYAlgorithmFactory>;
        EXPECT_ZOV_THROW(store.setAlgorithmFactory(Shared()), ZOVException, ZOV_ERR_INVALID_DATA);
        // Both refusals above must leave the adopted factory in place.
        EXPECT_EQ(store.getAlgorithmFactory()->getInstanceName(), "adopted");

        const Shared shared(new TestProvider("shared"));
        store.setAlgorithmFactory(shared);
        EXPECT_EQ(store.getAlgorithmFactory(), shared.get());
    }
    // The inner block has ended, so the store and the shared pointer are gone. Zero shows that the
    // adopted factory and the shared one were both freed.
    EXPECT_EQ(TestProvider::alive, 0);
}

TEST(Search, FindsCertificatesByEveryIndex) {
    ListStore store;
    // The last two have one subject, and different keys.
    const std::string names[] = {"GoodCACert", "BasicSelfIssuedNewKeyCACert", "BasicSelfIssuedNewKeyOldWithNewCACert"};
    for (const std::string& name : names) {
        store.insertItem(pkitsItem(name));
        // Each certificate goes in a second time with an empty key, so that the
        // key-and-certificate indexes have entries of their own to find.
        store.insertItem(ZOVKeyCertItem(ZOVKeyItem(), pkitsItem(name)));
    }
    // DSACACert is never inserted; it supplies well-formed keys that must find nothing.
    for (const std::string& name : {names[0], names[1], names[2], std::string("DSACACert")}) {
        const bool held = name != "DSACACert";
        const auto certificate = pkitsItem(name).getCertificate();
        const ZOVASNTBSCertificate& tbs = certificate->tbsCertificate;
        ZOVASNUTF8String label;
        label.set_value_UTF8(name.c_str());
        ZOVASNIssuerAndSerialNumber id;
        ZOVASNUtility::getIssuerAndSerialNumber(tbs.issuer, tbs.serialNumber, id);

        // The position in this array is the value cast to an index below, so the order must follow
        // the unique indexes 0 to 3.
        const ZOVASNObject* const keys[] = {&label, &certificate->signatureValue, &tbs, &id};
        for (int index = 0; index < 4; ++index) {
            EXPECT_EQ(found(store, Store::CertUniqueIndex{index}, *keys[index]), held ? name : "nothing");
            EXPECT_EQ(found(store, Store::KeyCertUniqueIndex{index}, *keys[index]), held ? name : "nothing");
        }
        // GoodCACert counts 1, the two certificates with a common subject count 2 each, and the
        // absent one counts 0.
        const unsigned long namesakes = !held ? 0 : name == names[0] ? 1 : 2;
        EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_SUBJECT_NAME, tbs.subject), namesakes);
        // Every inserted certificate has a different key, so the count is 1 or 0 and can be
        // compared with the bool itself.
        EXPECT_EQ(store.getItemCount(Store::KEYCERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, tbs.subjectPublicKeyInfo), held);
        // This index disregards the key: all three certificates are counted even for the label of
        // the absent one, and the key-and-certificate entries are not.
        EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_ALL, label), 3U);
    }
    EXPECT_EQ(found(store, Store::CERT_INDEX_SIGNATURE, ZOVASNBitString()), "nothing");
}

TEST(Search, FindsCrlsAndRequests) {
    ListStore store;
    ZOVASNCertificateList crl;
    for (const std::string name : {"TrustAnchorRootCRL", "GoodCACRL"}) {
        ASSERT_EQ(readInto(crl, readFile(pkitsPath("crls/" + name + ".crl"))), 0);
        store.insertItem(ZOVCrlItem(crl, labelDer(name)));
    }
    // After the loop crl holds the last list read, GoodCACRL; the root's list is there to be
    // passed over.
    EXPECT_EQ(found(store, Store::CRL_INDEX_SIGNATURE, crl.signatureValue), "GoodCACRL");
    EXPECT_EQ(found(store, Store::CRL_INDEX_UNSIGNED_CRL, crl.tbsCertList), "GoodCACRL");
    EXPECT_EQ(store.getItemCount(Store::CRL_INDEX_ISSUER_NAME, crl.tbsCertList.issuer), 1U);

    ZOVASNCertificationRequest request;
    ASSERT_EQ(readInto(request, readFile(vectorPath("x509/requests/rsa_sha256.der"))), 0);
    store.insertItem(ZOVKeyCertReqItem(ZOVKeyItem(), request));
    EXPECT_EQ(store.getItemCount(Store::KEYCERTREQ_INDEX_SUBJECT_NAME, request.certificationRequestInfo.subject), 1U);
    EXPECT_EQ(store.getItemCount(Store::KEYCERTREQ_INDEX_SUBJECT_NAME, crl.tbsCertList.issuer), 0U);
}

TEST(Search, RefusesWrongKeysAndUnlistedIndexes) {
    // None of the indexes tried here takes an ASN.1 NULL as its key.
    const ZOVASNNull key;
    EXPECT_ZOV_THROW(zov::SearchKey(Store::CERT_INDEX_SUBJECT_NAME, key), ZOVException, ZOV_ERR_INVALID_ARGUMENT,
                     "CERT_INDEX_SUBJECT_NAME expects ZOVASNx500Name.");
    EXPECT_ZOV_THROW(zov::SearchKey(Store::KEY_INDEX_LABEL, ZOVASNIA5String(), "own text"), ZOVException,
                     ZOV_ERR_INVALID_ARGUMENT, "own text");
    // An unlisted index is reported as such although the key is wrong too, so the index is judged
    // before the key.
    EXPECT_ZOV_THROW(zov::SearchKey(Store::CertUniqueIndex{4}, key), ZOVException, ZOV_ERR_NOT_SUPPORTED);
    EXPECT_ZOV_THROW(zov::SearchKey(Store::CrlUniqueIndex{-1}, key), ZOVException, ZOV_ERR_NOT_SUPPORTED);
    EXPECT_ZOV_THROW(zov::SearchKey(Store::CertMultiIndex{3}, key), ZOVException, 3, "Unknown index supplied.");
    // This index is a listed one, so here it is the type of the key that is refused.
    EXPECT_ZOV_THROW(zov::SearchKey(Store::KeyCertReqUniqueIndex{1}, key), ZOVException, ZOV_ERR_INVALID_ARGUMENT);
}

}  // namespace
