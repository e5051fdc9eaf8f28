// Searching, iterating and copying a PEM store.
#include "fixtures.h"

#include <zov/asn1/asnstrng.h>
#include <zov/pkcs/pkcs7content.h>

using namespace zovtest;
using zov::owned;
using Store = ZOVDataStore;

namespace {

class PemLookup : public testing::Test {
protected:
    const Identity ca = makeCa("CN=ca");
    const Identity namesake = makeCa("CN=ca");
    const Identity leaf = makeLeaf(ca, "CN=leaf");
    ZOVPemDataStore store = pemFromBytes(ca.pem() + namesake.pem() + leaf.pem() + pemOf("PRIVATE KEY", leaf.keyDer()) +
                                         pemOf("PRIVATE KEY", makeCa().keyDer()) + pemOf("CRL", derOf(*makeCrl(ca))));
    ZOVASNUTF8String label;
    const ZOVASNInteger wrong;

    const ZOVASNUTF8String& labelDer(const std::string& text) {
        EXPECT_EQ(label.set_value_UTF8(text.c_str()), 0);
        return label;
    }
};

TEST_F(PemLookup, EveryIndexFindsItsItem) {
    const auto keysOf = [](const Identity& identity, ZOVASNIssuerAndSerialNumber& id) {
        ZOVASNUtility::getIssuerAndSerialNumber(identity.tbs().issuer, identity.tbs().serialNumber, id);
        return std::vector<const ZOVASNObject*>{&identity.certificate->signatureValue, &identity.tbs(), &id};
    };
    ZOVASNIssuerAndSerialNumber id;
    for (int index = 1; index <= 3; ++index) {
        const auto item = owned(store.getItem(Store::CertUniqueIndex{index}, *keysOf(namesake, id)[index - 1]));
        EXPECT_TRUE(item && bytesOf(item->getCertificateDER()) == namesake.der()) << index;
        EXPECT_TRUE(owned(store.getItem(Store::KeyCertUniqueIndex{index}, *keysOf(leaf, id)[index - 1]))) << index;
        EXPECT_FALSE(owned(store.getItem(Store::CertUniqueIndex{index}, *keysOf(leaf, id)[index - 1]))) << index;
    }
    EXPECT_TRUE(owned(store.getItem(Store::CERT_INDEX_LABEL, labelDer("CN=ca"))));
    EXPECT_TRUE(owned(store.getItem(Store::KEYCERT_INDEX_LABEL, labelDer("CN=leaf"))));
    EXPECT_TRUE(owned(store.getItem(Store::CRL_INDEX_LABEL, labelDer("PEMCRL"))));
    EXPECT_TRUE(owned(store.getItem(Store::KEY_INDEX_LABEL, labelDer(labelsIn<ZOVKeyItem>(store).at(0)))));

    EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_SUBJECT_NAME, ca.tbs().subject), 2U);
    EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO, ca.tbs().subjectPublicKeyInfo), 1U);
    EXPECT_EQ(store.getItemCount(Store::KEYCERT_INDEX_SUBJECT_NAME, leaf.tbs().subject), 1U);
    EXPECT_EQ(store.getItemCount(Store::CRL_INDEX_ISSUER_NAME, ca.tbs().subject), 1U);
    EXPECT_EQ(store.getItemCount(Store::KEY_INDEX_ALL, wrong), 1U);
}

TEST_F(PemLookup, WrongKeysAndIndexesThrow) {
    const char* const labelText = "getItem by CERT_INDEX_LABEL expects ZOVASNUTF8String";
    EXPECT_ZOV_THROW(store.getItem(Store::KEYCERT_INDEX_LABEL, wrong), ZOVException, 571002, labelText);
    EXPECT_ZOV_THROW(store.getItem(Store::KEY_INDEX_LABEL, wrong), ZOVException, 571002, labelText);
    EXPECT_ZOV_THROW(store.getItem(Store::KEYCERT_INDEX_SIGNATURE, wrong), ZOVException, 571002,
                     "getItem by KEYCERT_INDEX_SIGNATURE expects ZOVASNBitString");
    EXPECT_ZOV_THROW(store.getItem(Store::CRL_INDEX_SIGNATURE, wrong), ZOVException, 571004);
    EXPECT_ZOV_THROW(store.getItem(Store::KeyCertUniqueIndex{4}, wrong), ZOVException, 571004);
    EXPECT_ZOV_THROW(store.getItemCount(Store::CertMultiIndex{3}, wrong), ZOVException, 3, "Unknown index supplied.");
}

TEST_F(PemLookup, ForeignIteratorsAreRefused) {
    const auto plain = owned(store.getKeyCertReqIterator());
    EXPECT_ZOV_THROW(store.getNextCertItem(*plain), ZOVException, 571002);
    EXPECT_ZOV_THROW(store.getNextKeyCertItem(*plain), ZOVException, 571002);
    EXPECT_ZOV_THROW(store.getNextKeyItem(*plain), ZOVException, 571002);
    EXPECT_ZOV_THROW(store.getNextCrlItem(*plain), ZOVException, 571002);

    const ZOVP7DataStore bundle;
    EXPECT_EQ(store.getNextCertItem(*owned(bundle.getCertIterator())), nullptr);
    EXPECT_ZOV_THROW(bundle.getNextCertItem(*owned(store.getCertIterator())), ZOVException, 571002,
                     "Invalid argument: ZOVP7CertIterator expected.");
}

TEST_F(PemLookup, InsertedCertificateKeepsItsMarkAndReachesAnEarlierIterator) {
    const auto iterator = owned(store.getCertIterator());
    while (owned(store.getNextCertItem(*iterator))) continue;
    ZOVCertItem item(*leaf.certificate, labelDer("mine"));
    item.setTrusted(false);
    EXPECT_EQ(store.insertItem(itemOf(ca.der())), 0);
    EXPECT_EQ(store.insertItem(item), 1);
    EXPECT_EQ(store.insertItem(item), 0);

    const auto next = owned(store.getNextCertItem(*iterator));
    const auto found = owned(store.getItem(Store::CERT_INDEX_LABEL, label));
    ASSERT_TRUE(next && found);
    EXPECT_FALSE(next->isTrusted());
    EXPECT_TRUE(found->isTrusted());
    EXPECT_EQ(store.getNextCertItem(*iterator), nullptr);
}

// The DER of the certificates that a search by subject gives, in the order that it gives them.
Strings withSubject(const ZOVDataStore& store, const Identity& namesake) {
    const auto found = owned(store.getItems(Store::CERT_INDEX_SUBJECT_NAME, namesake.tbs().subject));
    Strings ders;
    for (const ZOVCertItem* item : *found) ders.push_back(bytesOf(item->getCertificateDER()));
    return ders;
}

TEST(PemSubjects, FollowPairingInsertionAndCopies) {
    const Identity ca = makeCa("CN=ca"), namesake = makeCa("CN=ca"), later = makeCa("CN=ca");
    const Identity leaf = makeLeaf(ca, "CN=leaf"), other = makeCa("CN=other");
    // The key pairs with the first certificate only once all are read, which takes it out of the middle of the list.
    ZOVPemDataStore store =
        pemFromBytes(leaf.pem() + ca.pem() + namesake.pem() + pemOf("PRIVATE KEY", leaf.keyDer()) + other.pem());
    ASSERT_EQ(certificatesIn(store), (Strings{ca.der(), namesake.der(), other.der()}));
    EXPECT_EQ(withSubject(store, ca), (Strings{ca.der(), namesake.der()}));
    EXPECT_EQ(withSubject(store, other), Strings{other.der()});
    EXPECT_EQ(withSubject(store, leaf), Strings{});
    EXPECT_EQ(store.getItemCount(Store::KEYCERT_INDEX_SUBJECT_NAME, leaf.tbs().subject), 1U);

    EXPECT_EQ(store.insertItem(itemOf(later.der())), 1);
    EXPECT_EQ(store.insertItem(itemOf(namesake.der())), 0);
    const auto copy = owned(store.duplicate());
    EXPECT_EQ(copy->insertItem(itemOf(leaf.der())), 1);
    EXPECT_EQ(copy->insertItem(itemOf(leaf.der())), 0);
    EXPECT_EQ(withSubject(store, ca), (Strings{ca.der(), namesake.der(), later.der()}));
    EXPECT_EQ(withSubject(store, leaf), Strings{});
    EXPECT_EQ(withSubject(*copy, leaf), Strings{leaf.der()});

    ZOVASNx500Name unset;
    EXPECT_EQ(store.getItemCount(Store::CERT_INDEX_SUBJECT_NAME, unset), 0U);
}

// Keys after all the certificates pair as they would beside them, and the index follows every certificate that leaves.
TEST(PemSubjects, KeysAfterTheirCertificatesReadAsKeysBesideThem) {
    const Identity a = makeCa("CN=a"), b = makeCa("CN=b"), c = makeCa("CN=c"), d = makeCa("CN=d"), e = makeCa("CN=e");
    const auto key = [](const Identity& identity) { return pemOf("PRIVATE KEY", identity.keyDer()); };
    const std::string apart = a.pem() + b.pem() + c.pem() + d.pem() + e.pem() + key(a) + key(c) + key(d);
    const std::string beside = a.pem() + key(a) + b.pem() + c.pem() + key(c) + d.pem() + key(d) + e.pem();
    for (const std::string* text : {&apart, &beside}) {
        SCOPED_TRACE(text == &apart ? "apart" : "beside");
        const ZOVPemDataStore store = pemFromBytes(*text);
        EXPECT_EQ(certificatesIn(store), (Strings{b.der(), e.der()}));
        EXPECT_EQ(labelsIn<ZOVKeyCertItem>(store), (Strings{"CN=a", "CN=c", "CN=d"}));
        EXPECT_EQ(withSubject(store, b), Strings{b.der()});
        EXPECT_EQ(withSubject(store, e), Strings{e.der()});
        EXPECT_EQ(withSubject(store, c), Strings{});
    }
}

// The index of a bundle answers as a walk over its certificates does, before and after an insertion.
TEST(PemSubjects, BundleIndexAnswersAsAWalk) {
    const Identity ca = makeCa("CN=ca"), namesake = makeCa("CN=ca"), other = makeCa("CN=other");
    const Identity leaf = makeLeaf(ca, "CN=leaf"), later = makeCa("CN=ca");
    ZOVP7DataStore store(viewOf(bundleOf(leaf.der() + namesake.der() + other.der() + ca.der())), nullptr, false);
    const auto walked = [&](const Identity& wanted) {
        Strings ders;
        for (const ZOVCertItem& item : itemsIn<ZOVCertItem>(store)) {
            if (ZOVASNObject::compare(item.getCertificate()->tbsCertificate.subject, wanted.tbs().subject) == 0) {
                ders.push_back(bytesOf(item.getCertificateDER()));
            }
        }
        return ders;
    };
    for (const bool inserted : {false, true}) {
        if (inserted) {
            EXPECT_EQ(store.insertItem(itemOf(later.der())), 1);
        }
        for (const Identity* wanted : {&ca, &other, &leaf}) {
            SCOPED_TRACE(inserted ? "after the insertion" : "as read");
            EXPECT_EQ(withSubject(store, *wanted), walked(*wanted));
        }
    }
    EXPECT_EQ(withSubject(store, ca).size(), 3U);
}

TEST(PemSubjects, SubclassIterationAndUndecodableItemsDecide) {
    // Hides every certificate from its iteration, and so from its searches.
    class Hiding : public ZOVPemDataStore {
    public:
        using ZOVPemDataStore::ZOVPemDataStore;
        ZOVCertItem* getNextCertItem(Iterator&) const override { return nullptr; }
    };
    const Identity ca = makeCa();
    const std::string text = ca.pem();
    const Hiding hiding(passwordOf(""), zov::asBytes(text).data(), static_cast<unsigned int>(text.size()), nullptr,
                        true);
    EXPECT_EQ(hiding.getItemCount(Store::CERT_INDEX_SUBJECT_NAME, ca.tbs().subject), 0U);

    // An empty store takes any item, and then a search has to decode it, as it did before there was an index.
    ZOVPemDataStore keyOnly = pemFromBytes(pemOf("PRIVATE KEY", ca.keyDer()));
    EXPECT_EQ(keyOnly.insertItem(itemOf("no certificate")), 1);
    EXPECT_THROW(keyOnly.insertItem(itemOf(ca.der())), ZOVASNException);
    EXPECT_THROW(keyOnly.getItems(Store::CERT_INDEX_SUBJECT_NAME, ca.tbs().subject), ZOVASNException);

    ZOVPemDataStore store = pemFromBytes(text);
    EXPECT_THROW(store.insertItem(itemOf("")), ZOVException);
    EXPECT_EQ(certificatesIn(store), Strings{ca.der()});
}

}  // namespace
